"""One HTTP reply read off a stream, for the phone benchmarks' clients."""

import asyncio


async def read_reply(reader, timeout):
    """The reply's status and body, its body read through to its length."""
    head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), timeout)
    status = int(head.split(b" ")[1])
    length = 0
    for line in head.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    body = await asyncio.wait_for(reader.readexactly(length), timeout)
    return status, body
