#!/usr/bin/env python3
"""Turns a file into a C++ source that holds its bytes: gen_blob.py SRC DST FUNCTION.

An empty SRC ("") gives an empty array: the program then goes without the file."""
import sys

def main():
    src, dst, func = sys.argv[1], sys.argv[2], sys.argv[3]
    data = open(src, 'rb').read() if src else b''
    with open(dst, 'w', encoding='ascii') as out:
        out.write('// Generated from %s; do not edit.\n' % (src.replace('\\', '/').split('/')[-1] or 'nothing'))
        out.write('#include <cstddef>\n\nnamespace {\nalignas(4) const unsigned char kData[] = {\n')
        for i in range(0, len(data), 20):
            out.write('    ' + ','.join(str(b) for b in data[i:i + 20]) + ',\n')
        if not data:
            out.write('    0,\n')
        out.write('};\n}  // namespace\n\n')
        out.write('const unsigned char* %s(std::size_t* size) {\n' % func)
        out.write('  *size = %d;\n  return kData;\n}\n' % len(data))

if __name__ == '__main__':
    main()
