#!/usr/bin/env python3
"""A flood of crafted searches against the page server, each address under
its rate: ADDRESSES loopback addresses (127.6.0.1 and on) each ask RATE
searches a second, each on a connection of its own, with queries made to
cost the most ("á" fifty times, "tema" twenty times, a hundred characters
of different words); meanwhile POLLERS phones of their own addresses
(127.7.0.1 and on) ask api/estado every POLL seconds, as the page does.

    flood.py BASE_URL [--addresses 200] [--rate 4] [--seconds 30]
             [--pollers 20] [--poll 1]

Prints one line of JSON: api/estado's p50, p90, p99 and max in ms, the
searches' p50 and p99, and every reply's status counted by kind."""

import argparse
import asyncio
import ipaddress
import json
import random
import time
import urllib.parse
from replies import read_reply

QUERIES = ["á " * 50, "tema " * 20,
           "tema uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece catorce quince",
           "a e i o u a e i o u a e i o u a e i o u a e i o u a e i o u a e i o u a e i o u"]


async def ask(source, host, port, path):
    start = time.perf_counter()
    writer = None
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection(host, port, local_addr=(source, 0)), 10)
        writer.write(("GET %s HTTP/1.1\r\nHost: %s:%d\r\n\r\n" % (path, host, port)).encode())
        await writer.drain()
        status, _ = await read_reply(reader, 10)
        return status, (time.perf_counter() - start) * 1000
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError, ValueError, IndexError):
        return None, 0.0
    finally:
        if writer:
            writer.close()


class Flood:
    def __init__(self, args):
        url = urllib.parse.urlsplit(args.base)
        self.host, self.port, self.base = url.hostname, url.port or 80, url.path
        self.args = args
        self.latency = {"estado": [], "buscar": []}
        self.statuses = {}

    def note(self, kind, status, ms):
        key = "%s %s" % (kind, status if status is not None else "failed")
        self.statuses[key] = self.statuses.get(key, 0) + 1
        if status is not None:
            self.latency[kind].append(ms)

    async def searcher(self, source, until):
        gap = 1.0 / self.args.rate
        next_at = time.monotonic() + random.uniform(0, gap)
        while time.monotonic() < until:
            await asyncio.sleep(max(0.0, next_at - time.monotonic()))
            next_at += gap
            query = urllib.parse.quote(random.choice(QUERIES))
            status, ms = await ask(source, self.host, self.port, self.base + "api/buscar?q=" + query)
            self.note("buscar", status, ms)

    async def poller(self, source, until):
        await asyncio.sleep(random.uniform(0, self.args.poll))
        while time.monotonic() < until:
            status, ms = await ask(source, self.host, self.port, self.base + "api/estado")
            self.note("estado", status, ms)
            await asyncio.sleep(self.args.poll)

    async def run(self):
        until = time.monotonic() + self.args.seconds
        flood = ipaddress.IPv4Address("127.6.0.1")
        polls = ipaddress.IPv4Address("127.7.0.1")
        await asyncio.gather(*[self.searcher(str(flood + i), until) for i in range(self.args.addresses)],
                             *[self.poller(str(polls + i), until) for i in range(self.args.pollers)])

    def summary(self):
        def pct(values, p):
            if not values:
                return float("nan")
            values = sorted(values)
            return round(values[min(len(values) - 1, int(p / 100 * len(values)))], 2)
        estado, buscar = self.latency["estado"], self.latency["buscar"]
        return {"estado_p50": pct(estado, 50), "estado_p90": pct(estado, 90),
                "estado_p99": pct(estado, 99), "estado_max": pct(estado, 100),
                "buscar_p50": pct(buscar, 50), "buscar_p99": pct(buscar, 99),
                "statuses": self.statuses}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("--addresses", type=int, default=200)
    parser.add_argument("--rate", type=float, default=4)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--pollers", type=int, default=20)
    parser.add_argument("--poll", type=float, default=1)
    args = parser.parse_args()
    flood = Flood(args)
    asyncio.run(flood.run())
    print(json.dumps(flood.summary()))


if __name__ == "__main__":
    main()
