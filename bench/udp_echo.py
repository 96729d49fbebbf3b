#!/usr/bin/env python3
"""Measures a link's round trip: `serve ADDRESS PORT` echoes what comes,
`time ADDRESS PORT` sends to it and prints the median round trip in
milliseconds. Each stops by itself, after COUNT datagrams or a few seconds
of silence; the server is to be listening before the timing starts."""
import socket
import statistics
import sys
import time

COUNT = 21


def main():
    mode, address, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(5.0)
        if mode == "serve":
            s.bind((address, port))
            for _ in range(COUNT):
                data, peer = s.recvfrom(64)
                s.sendto(data, peer)
            return
        times = []
        for _ in range(COUNT):
            start = time.perf_counter()
            s.sendto(b"x", (address, port))
            s.recvfrom(64)
            times.append((time.perf_counter() - start) * 1000)
        print("%.2f" % statistics.median(times))


if __name__ == "__main__":
    main()
