#!/usr/bin/python3
"""An FTP server that plays one scripted session, for the client's tests.

Usage: scripted_ftp.py '<json>'. Prints the port it listens on (127.0.0.1),
serves one control connection, then prints every command it received, one a
line, prefixed "CMD " (with the transfer type in force for SIZE), and exits.

Script keys (all optional):
  greeting      list of reply lines sent on connect   ["220 ready"]
  password      the password that logs in             "secreto"
  cwd           reply to CWD                          "250 ok"
  size          reply to SIZE, "{n}" is the length    "213 {n}"
  size_image    reply to SIZE in type I               as size
  retr          reply to RETR                         "150 opening"
  length        bytes of the file                     1000
  connect_data  open the data connection              true
  foreign_first connect from 127.0.0.2 first          false
  cut_after     close the data connection after this many bytes (RST)
  final         final reply after the data; null for none   "226 done"
  chunk         bytes per send                        32768
  delay         seconds between sends                 0
  stall_after   stop sending after this many bytes, the connection left open
  close_after_retr  close the control connection right after the RETR reply
  endless_greeting  greet with "220-" and 4000 bytes, again and again, forever
  epsv          reply to EPSV, "{port}" is the listening port
                "229 Entering Extended Passive Mode (|||{port}|)"
  pasv_host     address the PASV reply names         "127,0,0,1"
  no_answer     take no connection at all: the listening queue is full, so
                a connect attempt is never answered
"""
import json
import socket
import struct
import sys
import time


def pattern(n):
    unit = bytes(range(256))
    return (unit * (n // 256 + 1))[:n]


def main():
    script = json.loads(sys.argv[1]) if len(sys.argv) > 1 else {}
    length = script.get("length", 1000)
    data = pattern(length)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    if script.get("no_answer"):
        listener.listen(0)
        filler = socket.create_connection(listener.getsockname())
        print(listener.getsockname()[1], flush=True)
        time.sleep(3600)
        filler.close()
        return
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    received = []
    rfile = conn.makefile("rb")

    def reply(*lines):
        for line in lines:
            conn.sendall(line.encode() + b"\r\n")

    if script.get("endless_greeting"):
        line = b"220-" + b"x" * 4000 + b"\r\n"
        try:
            while True:
                conn.sendall(line)
        except OSError:
            return
    reply(*script.get("greeting", ["220 ready"]))
    mode = "A"
    port_addr = None
    passive = None

    def listen_passive():
        p = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        p.bind(("127.0.0.1", 0))
        p.listen(1)
        p.settimeout(30)
        return p
    try:
        while True:
            raw = rfile.readline()
            if not raw:
                break
            line = raw.decode(errors="replace").rstrip("\r\n")
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            received.append(f"{line} [{mode}]" if verb == "SIZE" else line)
            if verb == "USER":
                reply("331 password please")
            elif verb == "PASS":
                reply("230 welcome" if arg == script.get("password", "secreto") else "530 wrong")
            elif verb == "TYPE":
                mode = arg
                reply("200 type set")
            elif verb == "CWD":
                reply(script.get("cwd", "250 ok"))
            elif verb == "SIZE":
                answer = script.get("size", "213 {n}")
                if mode == "I":
                    answer = script.get("size_image", answer)
                reply(answer.replace("{n}", str(length)))
            elif verb == "EPSV":
                answer = script.get("epsv", "229 Entering Extended Passive Mode (|||{port}|)")
                if answer.startswith("229"):
                    passive = listen_passive()
                    answer = answer.replace("{port}", str(passive.getsockname()[1]))
                reply(answer)
            elif verb == "PASV":
                passive = listen_passive()
                port = passive.getsockname()[1]
                host = script.get("pasv_host", "127,0,0,1")
                reply(f"227 Entering Passive Mode ({host},{port // 256},{port % 256})")
            elif verb == "PORT":
                n = [int(x) for x in arg.split(",")]
                port_addr = (".".join(map(str, n[:4])), n[4] * 256 + n[5])
                reply("200 port ok")
            elif verb == "RETR":
                first = script.get("retr", "150 opening")
                reply(first)
                if not first.startswith("1"):
                    continue
                if script.get("close_after_retr"):
                    break
                if script.get("connect_data", True):
                    if script.get("foreign_first", False):
                        evil = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                        evil.bind(("127.0.0.2", 0))
                        evil.connect(port_addr)
                        try:
                            evil.sendall(b"EVIL" * 1000)
                            time.sleep(0.2)
                        except OSError:
                            pass
                        evil.close()
                    if passive is not None:
                        d, _ = passive.accept()
                    else:
                        d = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                        d.connect(port_addr)
                    cut = script.get("cut_after")
                    stall = script.get("stall_after")
                    payload = data if cut is None else data[:cut]
                    if stall is not None:
                        payload = data[:stall]
                    chunk = script.get("chunk", 32768)
                    for i in range(0, len(payload), chunk):
                        d.sendall(payload[i:i + chunk])
                        if script.get("delay", 0):
                            time.sleep(script["delay"])
                    if stall is not None:
                        time.sleep(3600)
                    if cut is not None:
                        d.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    d.close()
                final = script.get("final", "226 done")
                if final is not None:
                    reply(final)
            elif verb == "AUTH":
                reply(script.get("auth", "502 not here"))
            elif verb == "QUIT":
                reply("221 bye")
                break
            else:
                reply("502 not here")
    except OSError:
        pass  # the client went away; what it sent is still reported
    conn.close()
    for line in received:
        print("CMD " + line, flush=True)


if __name__ == "__main__":
    main()
