#!/usr/bin/python3
"""The monitoring cycle as a user would script it with pyserial: inventory, single-block write
and single-block read, each followed by the processing-time and RSSI queries, one request at a
time, each answer read up to its line feed and checked before the next request goes out.

    peer_loop.py --port /dev/pts/N [--baud 230400] [--cycles 1000] [--id 0]
"""
import argparse
import os
import sys

import serial


def crc8(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def request(dev, cmd, data=b""):
    n = len(data)
    s = (cmd + (n & 0xFF) + (n >> 8) + sum(data)) & 0xFFFF
    body = bytes([dev, dev ^ 0xFF, crc8([dev, dev ^ 0xFF]), cmd, n & 0xFF, n >> 8]) + bytes(data)
    return (":" + body.hex().upper() + "%02X%02X" % (s & 0xFF, s >> 8) + "$\r\n").encode()


def answer(line):
    """The decoded bytes of a response line, or None when it does not validate."""
    text = line.decode("ascii", "replace").strip("\r\n\x00")
    start = text.find("[")
    if start < 0 or not text.endswith("]"):
        return None
    try:
        r = bytes.fromhex(text[start + 1:-1])
    except ValueError:
        return None
    if len(r) < 8 or r[2] != crc8(r[0:2]) ^ 0xFF:
        return None
    if sum(r[3:-2]) & 0xFFFF != r[-2] | r[-1] << 8:
        return None
    return r


def exchange(port, dev, cmd, data=b""):
    port.write(request(dev, cmd, data))
    r = answer(port.read_until(b"\n"))
    if r is None or r[3] != cmd:
        return None
    return r


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", required=True)
    p.add_argument("--baud", type=int, default=230400)
    p.add_argument("--cycles", type=int, default=1000)
    p.add_argument("--id", type=int, default=0)
    args = p.parse_args()

    dev = args.id
    flags_inv, flags_rw = 0x26, 0x02  # high data rate, one sub-carrier
    passed = [0, 0, 0]
    times = [[], [], []]
    with serial.Serial(args.port, args.baud, timeout=1.0) as port:
        port.reset_input_buffer()
        exchange(port, dev, 0xFF, b"\x00")  # firmware version
        for _ in range(args.cycles):
            block = os.urandom(8)
            steps = (
                (0x20, bytes([flags_inv, 0x01, 0x00])),
                (0x21, bytes([flags_rw, 0x21, 0x00]) + block),
                (0x21, bytes([flags_rw, 0x20, 0x00])),
            )
            for k, (cmd, data) in enumerate(steps):
                r = exchange(port, dev, cmd, data)
                if r is not None and r[6] in (0x00, 0x80):
                    ok = r[7] == 1 if k == 0 else r[7] == 0
                    if k == 2:
                        ok = ok and r[8:16] == block
                    passed[k] += ok
                t = exchange(port, dev, 0xF1)
                if t is not None and t[6] == 0 and passed[k]:
                    times[k].append((t[7] | t[8] << 8) * 244.14 / 1000)
                exchange(port, dev, 0xDD)
                if k == 0 and (r is None or r[7] != 1):
                    break
    for k in range(3):
        print("pass_%d: %d/%d" % (k, passed[k], args.cycles))
    return 0 if passed[0] == args.cycles else 1


if __name__ == "__main__":
    sys.exit(main())
