#!/usr/bin/env python3
"""Serves N pseudo-terminals that echo every byte back: echo-ptys.py N

Prints the device path of each on its own line, then echoes until SIGTERM or SIGINT.
The Windows tests under Wine map COM ports to them: a port that is present and free, and a
loopback for the transport's write and read paths."""
import os
import select
import signal
import sys
import termios
import tty


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    masters = []
    for _ in range(count):
        master, slave = os.openpty()
        tty.setraw(slave)  # no echo or line editing by the terminal itself: the bytes come back once
        print(os.ttyname(slave), flush=True)
        os.close(slave)
        masters.append(master)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
    while True:
        ready, _, _ = select.select(masters, [], [])
        for fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:  # no slave open at the moment (EIO): nothing to echo
                select.select([], [], [], 0.05)
                continue
            if data:
                os.write(fd, data)


if __name__ == "__main__":
    main()
