#!/usr/bin/env python3
"""Sends one request with a body far over the server's limit, from its own
process so that what it writes never counts in the test's memory.
Usage: bigbody.py SOURCE PORT PATH BYTES (content-length|chunked)
Prints what the server did: "REPLY <status>" or "CLOSED", and the bytes sent."""
import socket
import sys

source, port, path, total, framing = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
s = socket.socket()
s.bind((source, 0))
s.settimeout(20)
s.connect(("127.0.0.1", port))
head = "POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" % path
head += "Content-Length: %d\r\n\r\n" % total if framing == "content-length" else "Transfer-Encoding: chunked\r\n\r\n"
chunk = b"x" * 65536
sent = 0
try:
    s.sendall(head.encode())
    while sent < total:
        piece = chunk[: min(len(chunk), total - sent)]
        if framing == "chunked":
            piece = b"%x\r\n" % len(piece) + piece + b"\r\n"
        s.sendall(piece)
        sent += len(piece)
except OSError:
    pass
got = b""
try:
    while True:
        data = s.recv(65536)
        if not data:
            break
        got += data
except OSError:
    pass
if got.startswith(b"HTTP/1.1 "):
    print("REPLY", got.split(b" ")[1].decode(), sent)
else:
    print("CLOSED", sent)
