#!/usr/bin/env python3
"""Strangers holding the page server's places, and a phone that wants its
page meanwhile. The crowd: ADDRESSES loopback addresses with EACH
connections each, every one opened again 50 ms after the server closes or
refuses it; "hold" sends nothing on them, "trickle" sends a request for the
page one byte a second. The phone, from an address of its own each time
(127.9.0.1 and on), asks for the page every PHONE_EVERY seconds once the
crowd has had 3 s to settle, timed from its connection's start to the whole
reply.

    crowd.py BASE_URL [--addresses 1] [--each 64] [--kind hold|trickle]
             [--seconds 15] [--phone-every 0.5]

Prints one line of JSON: the page's p50 and max in ms, how many of the
phone's asks came within 1 s, how many failed (no whole reply in 5 s), and
how many connections the crowd held at the end."""

import argparse
import asyncio
import ipaddress
import json
import time
import urllib.parse
from replies import read_reply


async def member(source, host, port, kind, request, until, holding):
    while time.monotonic() < until:
        try:
            reader, writer = await asyncio.open_connection(host, port, local_addr=(source, 0))
        except OSError:
            await asyncio.sleep(0.05)
            continue
        holding[0] += 1
        try:
            if kind == "hold":
                await asyncio.wait_for(reader.read(), max(0.0, until - time.monotonic()))
            else:
                for byte in request:
                    writer.write(bytes([byte]))
                    await writer.drain()
                    try:
                        if await asyncio.wait_for(reader.read(1), 1.0) == b"":
                            break
                    except asyncio.TimeoutError:
                        pass
                    if time.monotonic() >= until:
                        break
        except (OSError, asyncio.TimeoutError):
            pass
        finally:
            holding[0] -= 1
            writer.close()
        await asyncio.sleep(0.05)


async def phone(source, host, port, request):
    start = time.perf_counter()
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection(host, port, local_addr=(source, 0)), 5)
    except (OSError, asyncio.TimeoutError):
        return None
    try:
        writer.write(request)
        await writer.drain()
        status, _ = await read_reply(reader, 5)
        return (time.perf_counter() - start) * 1000 if status == 200 else None
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError, ValueError, IndexError):
        return None
    finally:
        writer.close()


async def run(args):
    url = urllib.parse.urlsplit(args.base)
    host, port = url.hostname, url.port or 80
    request = ("GET %s HTTP/1.1\r\nHost: %s:%d\r\n\r\n" % (url.path, host, port)).encode()
    until = time.monotonic() + args.seconds
    holding = [0]
    first = ipaddress.IPv4Address("127.5.0.1")
    crowd = [asyncio.create_task(member(str(first + a), host, port, args.kind, request, until, holding))
             for a in range(args.addresses) for _ in range(args.each)]
    await asyncio.sleep(3)
    times, failed, n = [], 0, 0
    phone_first = ipaddress.IPv4Address("127.9.0.1")
    while time.monotonic() < until - 1:
        ms = await phone(str(phone_first + n), host, port, request)
        n += 1
        if ms is None:
            failed += 1
        else:
            times.append(ms)
        await asyncio.sleep(args.phone_every)
    held = holding[0]
    await asyncio.gather(*crowd)
    times.sort()
    return {"n": n, "failed": failed,
            "within_1s": sum(1 for t in times if t <= 1000),
            "p50": round(times[len(times) // 2], 2) if times else float("nan"),
            "max": round(times[-1], 2) if times else float("nan"),
            "crowd_holding": held}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("--addresses", type=int, default=1)
    parser.add_argument("--each", type=int, default=64)
    parser.add_argument("--kind", choices=["hold", "trickle"], default="hold")
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--phone-every", type=float, default=0.5)
    args = parser.parse_args()
    print(json.dumps(asyncio.run(run(args))))


if __name__ == "__main__":
    main()
