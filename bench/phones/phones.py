#!/usr/bin/env python3
"""A room of phones against the page's server: each phone from its own
loopback address (127.0.0.2 and on), on a connection kept as long as the
server keeps it (it closes each after its reply), polls api/estado every few seconds as the page does; on top
of that, a few actions a second over the whole room: searches, song
requests and the withdrawal of a phone's own request.

    phones.py BASE_URL [--phones 200] [--seconds 60] [--poll 3] [--actions 10]

BASE_URL is the page's address, http://127.0.0.1:PORT/k/KEY/. Prints one
line of figures (see summary()); with nothing listening it still runs,
counting the failures, so that the machine carries the same load."""

import argparse
import asyncio
import ipaddress
import json
import random
import time
import urllib.parse


class Phone:
    def __init__(self, number, source, host, port, base_path):
        self.number = number
        self.source = source
        self.host, self.port, self.base = host, port, base_path
        self.lock = asyncio.Lock()
        self.reader = self.writer = None
        self.mine = None   # (id, secret) of the request this phone holds

    async def close(self):
        if self.writer:
            self.writer.close()
            try:
                await self.writer.wait_closed()
            except OSError:
                pass
        self.reader = self.writer = None

    async def ask(self, method, path, body=None):
        """One request on the phone's connection: (status, body, ms), the
        time counted from the connection's start when it opens one."""
        async with self.lock:
            for attempt in (0, 1):
                try:
                    start = time.perf_counter()
                    if not self.writer:
                        self.reader, self.writer = await asyncio.open_connection(
                            self.host, self.port, local_addr=(self.source, 0))
                    data = json.dumps(body).encode() if body is not None else b""
                    head = "%s %s%s HTTP/1.1\r\nHost: %s:%d\r\n" % (method, self.base, path, self.host, self.port)
                    if body is not None:
                        head += "Content-Type: application/json\r\nContent-Length: %d\r\n" % len(data)
                    self.writer.write(head.encode() + b"\r\n" + data)
                    await self.writer.drain()
                    status, reply = await asyncio.wait_for(self.read_reply(), 10)
                    return status, reply, (time.perf_counter() - start) * 1000
                except (OSError, asyncio.IncompleteReadError, asyncio.TimeoutError, ValueError):
                    await self.close()
                    # A kept connection the server closed as idle is opened
                    # again once; a second failure counts.
                    if attempt:
                        return None, b"", 0.0

    async def read_reply(self):
        head = await self.reader.readuntil(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split(" ")[1])
        length = 0
        closing = False
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "content-length":
                length = int(value.strip())
            elif name.strip().lower() == "connection" and value.strip().lower() == "close":
                closing = True
        body = await self.reader.readexactly(length) if length else b""
        if closing:
            await self.close()
        return status, body


class Room:
    def __init__(self, args):
        url = urllib.parse.urlsplit(args.base)
        first = ipaddress.IPv4Address(args.first_source)
        self.phones = [Phone(i, str(first + i), url.hostname, url.port or 80, url.path)
                       for i in range(args.phones)]
        self.args = args
        self.latency = {}      # kind -> [ms]
        self.statuses = {}     # "kind status" -> count
        self.failed = 0
        self.songs = []

    def note(self, kind, status, ms):
        key = "%s %s" % (kind, status if status is not None else "failed")
        self.statuses[key] = self.statuses.get(key, 0) + 1
        if status is None:
            self.failed += 1
        else:
            self.latency.setdefault(kind, []).append(ms)

    async def poll(self, phone, until):
        await asyncio.sleep(random.uniform(0, self.args.poll))
        while time.monotonic() < until:
            status, _, ms = await phone.ask("GET", "api/estado")
            self.note("estado", status, ms)
            await asyncio.sleep(self.args.poll)

    async def act(self, phone):
        if phone.mine:
            ident, secret = phone.mine
            phone.mine = None
            status, _, ms = await phone.ask("DELETE", "api/pedidos/%s" % ident, {"secreto": secret})
            self.note("retiro", status, ms)
        elif self.songs and random.random() < 0.5:
            song = random.choice(self.songs)
            status, body, ms = await phone.ask(
                "POST", "api/pedidos", {"cancion": song, "cantante": "Tel %d" % phone.number})
            self.note("pedido", status, ms)
            if status == 201:
                reply = json.loads(body)
                phone.mine = (reply["id"], reply["secreto"])
        else:
            word = random.choice(["tema", "te", "1", "tema 2", "zz"])
            status, body, ms = await phone.ask("GET", "api/buscar?q=" + urllib.parse.quote(word))
            self.note("buscar", status, ms)
            if status == 200 and not self.songs:
                self.songs = [entry["id"] for entry in json.loads(body)]

    async def run(self):
        until = time.monotonic() + self.args.seconds
        # The songs to ask for, as a phone finds them.
        status, body, _ = await self.phones[0].ask("GET", "api/buscar?q=tema")
        if status == 200:
            self.songs = [entry["id"] for entry in json.loads(body)]
        tasks = [asyncio.create_task(self.poll(p, until)) for p in self.phones]
        actions = []
        gap = 1.0 / self.args.actions
        next_at = time.monotonic()
        while time.monotonic() < until:
            actions.append(asyncio.create_task(self.act(random.choice(self.phones))))
            next_at += gap
            await asyncio.sleep(max(0.0, next_at - time.monotonic()))
        await asyncio.gather(*tasks, *actions)
        for p in self.phones:
            await p.close()

    def summary(self):
        def pct(values, p):
            if not values:
                return float("nan")
            values = sorted(values)
            return values[min(len(values) - 1, int(p / 100 * len(values)))]
        every = [ms for kind in self.latency.values() for ms in kind]
        out = {"n": len(every), "failed": self.failed,
               "p50": round(pct(every, 50), 2), "p99": round(pct(every, 99), 2),
               "max": round(max(every), 2) if every else float("nan"),
               "statuses": self.statuses}
        for kind, values in sorted(self.latency.items()):
            out["p99_" + kind] = round(pct(values, 99), 2)
        return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("--phones", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--poll", type=float, default=3)
    parser.add_argument("--actions", type=float, default=10)
    parser.add_argument("--first-source", default="127.0.0.2")
    args = parser.parse_args()
    room = Room(args)
    asyncio.run(room.run())
    print(json.dumps(room.summary()))


if __name__ == "__main__":
    main()
