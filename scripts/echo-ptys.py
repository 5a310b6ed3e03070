#!/usr/bin/env python3
"""Serves N pseudo-terminals that echo every byte back: echo-ptys.py N [H]

Prints the device path of each on its own line, then echoes until SIGTERM or SIGINT. H more
pseudo-terminals (printed after the others) echo the first bytes they get and then hang up, as a
USB adapter that is unplugged: their device end is closed and the terminal is gone.
The Windows tests under Wine map COM ports to them: a port that is present and free, a loopback
for the transport's write and read paths, and a port that vanishes."""
import os
import select
import signal
import sys
import termios
import tty


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    hang_ups = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    masters = []
    vanishing = set()
    for n in range(count + hang_ups):
        master, slave = os.openpty()
        tty.setraw(slave)  # no echo or line editing by the terminal itself: the bytes come back once
        print(os.ttyname(slave), flush=True)
        os.close(slave)
        masters.append(master)
        if n >= count:
            vanishing.add(master)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
    while masters:
        ready, _, _ = select.select(masters, [], [])
        for fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:  # no slave open at the moment (EIO): nothing to echo
                select.select([], [], [], 0.05)
                continue
            if data:
                os.write(fd, data)
            if data and fd in vanishing:
                os.close(fd)
                masters.remove(fd)
    signal.pause()  # every port has hung up: wait to be stopped like the others


if __name__ == "__main__":
    main()
