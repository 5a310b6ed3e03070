#!/usr/bin/env python3
"""Turns a string table (lines "ID<TAB>text", "\\n" for a line break) into a C++ source.

With --layout the lines are "Japanese<TAB>text" instead: the captions of the dialog layouts in
another language, found by their Japanese."""
import sys

def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            n = text[i + 1]
            out.append({'n': '\n', 't': '\t', '\\': '\\', 'r': '\r'}.get(n, '\\' + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)

def cpp_literal(text):
    data = text.encode('utf-8')
    parts = []
    for b in data:
        if b == 0x22 or b == 0x5C:
            parts.append('\\' + chr(b))
        elif 0x20 <= b < 0x7F and b != 0x3F:  # avoid trigraphs
            parts.append(chr(b))
        else:
            parts.append('\\%03o' % b)
    return '"' + ''.join(parts) + '"'

def layout_main(src, dst, func):
    entries = {}
    with open(src, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\r\n')
            if not line.strip() or line.startswith('#'):
                continue
            japanese, sep, text = line.partition('\t')
            if not sep or not japanese or not text:
                sys.exit('%s:%d: expected "Japanese<TAB>text"' % (src, number))
            japanese = unescape(japanese)
            if japanese in entries:
                sys.exit('%s:%d: "%s" given twice' % (src, number, japanese))
            entries[japanese] = unescape(text)
    with open(dst, 'w', encoding='utf-8') as out:
        out.write('// Generated from %s; edit that file instead.\n' % src.replace('\\', '/').split('/')[-1])
        out.write('#include "resources/string_tables.h"\n\nnamespace {\nconst LayoutEntry kEntries[] = {\n')
        # Sorted by their UTF-8 bytes, the order LayoutText searches in.
        for japanese in sorted(entries, key=lambda t: t.encode('utf-8')):
            out.write('    {%s, %s},\n' % (cpp_literal(japanese), cpp_literal(entries[japanese])))
        if not entries:
            out.write('    {"", ""},\n')
        out.write('};\nconst LayoutTable kTable{kEntries, %d};\n}  // namespace\n\n' % len(entries))
        out.write('const LayoutTable* %s() { return &kTable; }\n' % func)

def main():
    if sys.argv[1] == '--layout':
        layout_main(sys.argv[2], sys.argv[3], sys.argv[4])
        return
    src, dst, func = sys.argv[1], sys.argv[2], sys.argv[3]
    entries = {}
    with open(src, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\r\n')
            if not line.strip() or line.startswith('#'):
                continue
            ident, sep, text = line.partition('\t')
            if not sep or not ident.strip().isdigit():
                sys.exit('%s:%d: expected "ID<TAB>text"' % (src, number))
            ident = int(ident)
            if ident in entries:
                sys.exit('%s:%d: id %d given twice' % (src, number, ident))
            entries[ident] = unescape(text)
    with open(dst, 'w', encoding='utf-8') as out:
        out.write('// Generated from %s; edit that file instead.\n' % src.replace('\\', '/').split('/')[-1])
        out.write('#include "resources/string_tables.h"\n\nnamespace {\nconst StringEntry kEntries[] = {\n')
        for ident in sorted(entries):
            out.write('    {%d, %s},\n' % (ident, cpp_literal(entries[ident])))
        if not entries:
            out.write('    {0, ""},\n')
        out.write('};\nconst StringTable kTable{kEntries, %d};\n}  // namespace\n\n' % len(entries))
        out.write('const StringTable* %s() { return &kTable; }\n' % func)

if __name__ == '__main__':
    main()
