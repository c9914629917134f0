#!/usr/bin/env python3
"""Writes the zips the song unpacker is tried on into one folder.

    hostile_zips.py FOLDER
    hostile_zips.py --small FOLDER

With --small the song files are a few hundred bytes and the bombs hold
megabytes, not gigabytes: the zips of the same shapes, small enough to seed
the zipsong fuzz target (fuzz/corpus/zipsong/).

Good songs are written with zipfile. Names no sane tool writes ("../x.mp4",
"/abs.mp4", links) are written with zipfile too, which takes any name. The
bombs are laid out by hand: gigabytes of zeros are deflated as one small
block repeated (each chunk ends in a full flush, so every chunk's bytes are
the same), and the sizes in the headers say whatever the case needs. The
song files' own bytes are written beside, as payload-video.bin,
payload-cdg.bin and payload-mp3.bin.
"""

import io
import os
import stat
import struct
import sys
import warnings
import zipfile
import zlib

MIB = 1 << 20

# Song files: random bytes, so they do not shrink and keep a normal ratio.
VIDEO = os.urandom(300 * 1024)
CDG = os.urandom(120 * 1024)
MP3 = os.urandom(200 * 1024)
# The zeros of the bombs, the 1 GiB that is stopped midway, and the zip
# whose ratio is too high once unpacked (zeros, then noise); the copies of
# one entry in the long directory.
BOMB = 10 << 30
ZEROS = 1 << 30
RATIO_ZEROS, RATIO_NOISE = 100 * MIB, MIB
DIRECTORY_COPIES = 60000
SELF_EXTRACTOR = 100 * 1024  # the program before a self-extracting zip


def make_small():
    global VIDEO, CDG, MP3, BOMB, ZEROS, RATIO_ZEROS, RATIO_NOISE, DIRECTORY_COPIES, SELF_EXTRACTOR
    VIDEO, CDG, MP3 = os.urandom(300), os.urandom(120), os.urandom(200)
    BOMB, ZEROS = 32 * MIB, 16 * MIB
    RATIO_ZEROS, RATIO_NOISE = 8 * MIB, 16 * 1024
    DIRECTORY_COPIES = 600
    SELF_EXTRACTOR = 1024


class Unseekable(io.RawIOBase):
    """A file zipfile cannot go back in: it writes each entry's sizes after
    its data, as a Mac or a zip made on a pipe does."""

    def __init__(self, f):
        super().__init__()
        self.f = f

    def writable(self):
        return True

    def write(self, data):
        return self.f.write(data)


def write(folder, name, entries, compression=zipfile.ZIP_DEFLATED):
    """entries: (name or ZipInfo, bytes) pairs."""
    with zipfile.ZipFile(os.path.join(folder, name), "w", compression) as z:
        for entry, data in entries:
            z.writestr(entry, data, compress_type=compression)


def info(name, mode=None, utf8=False):
    zi = zipfile.ZipInfo(name, date_time=(2020, 8, 1, 12, 0, 0))
    zi.create_system = 3  # unix, so the mode bits count
    zi.external_attr = (mode if mode is not None else stat.S_IFREG | 0o644) << 16
    if utf8:
        zi.flag_bits |= 0x800
    return zi


def rename_bytes(path, placeholder, name_bytes):
    """Puts name_bytes where the ASCII placeholder name stands, in the local
    header and in the directory: zipfile writes any name that is not ASCII
    as UTF-8, and old Windows tools wrote their code page without a flag."""
    assert len(placeholder) == len(name_bytes)
    with open(path, "rb") as f:
        data = f.read()
    assert data.count(placeholder) == 2
    with open(path, "wb") as f:
        f.write(data.replace(placeholder, name_bytes))


def long_directory(path, source, copies):
    """The zip at source with its one directory entry repeated: a single
    local entry, and a directory listing it `copies` times."""
    with open(source, "rb") as f:
        data = f.read()
    start = data.index(b"PK\x01\x02")
    end = data.index(b"PK\x05\x06")
    entry = data[start:end]
    directory = entry * copies
    with open(path, "wb") as f:
        f.write(data[:start] + directory)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, copies, copies, len(directory),
                            start, 0))


def zero_chunks(total, chunk=MIB):
    """A raw deflate stream of `total` zero bytes, and its length."""
    assert total % chunk == 0
    piece = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = piece.compress(bytes(chunk)) + piece.flush(zlib.Z_FULL_FLUSH)
    end = zlib.compressobj(9, zlib.DEFLATED, -15).flush(zlib.Z_FINISH)
    count = total // chunk
    return block, count, end, len(block) * count + len(end)


def hand_made(path, name, total, declared, crc=0, sizes_after=False):
    """One deflated entry of `total` zeros whose headers claim `declared`
    bytes unpacked; zip64 fields where a size does not fit in 32 bits. With
    sizes_after, the local header says nothing and a descriptor after the
    data gives the sizes, as a zip written to a pipe (or by a Mac) has it."""
    block, count, end, packed = zero_chunks(total)
    name = name.encode()
    big = declared >= 0xFFFFFFFF or packed >= 0xFFFFFFFF
    size32 = 0xFFFFFFFF if big else declared
    packed32 = 0xFFFFFFFF if big else packed
    local_extra = struct.pack("<HHQQ", 1, 16, declared, packed) if big else b""
    version = 45 if big else 20
    flags = 0x08 if sizes_after else 0
    with open(path, "wb") as f:
        if sizes_after:
            local_extra = struct.pack("<HHQQ", 1, 16, 0, 0) if big else b""
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, version, flags, 8, 0, 0x21,
                                0, 0, 0, len(name), len(local_extra)))
        else:
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, version, flags, 8, 0, 0x21,
                                crc, packed32, size32, len(name), len(local_extra)))
        f.write(name + local_extra)
        for _ in range(count):
            f.write(block)
        f.write(end)
        if sizes_after:
            f.write(struct.pack("<IIQQ" if big else "<IIII", 0x08074B50, crc, packed, declared))
        directory = f.tell()
        central_extra = struct.pack("<HHQQ", 1, 16, declared, packed) if big else b""
        f.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, (3 << 8) | version, version,
                            flags, 8, 0, 0x21, crc, packed32, size32, len(name),
                            len(central_extra), 0, 0, 0, (stat.S_IFREG | 0o644) << 16, 0))
        f.write(name + central_extra)
        directory_size = f.tell() - directory
        if big:
            record = f.tell()
            f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, version, version, 0, 0,
                                1, 1, directory_size, directory))
            f.write(struct.pack("<IIQI", 0x07064B50, 0, record, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, directory_size,
                            directory, 0))


def main(folder):
    warnings.simplefilter("ignore")  # the same name twice is meant
    os.makedirs(folder, exist_ok=True)
    readme = ("readme.txt", b"Letra y musica: ...\n" * 20)
    # The song files' bytes, to compare what is unpacked with.
    for name, data in (("video", VIDEO), ("cdg", CDG), ("mp3", MP3)):
        with open(os.path.join(folder, "payload-%s.bin" % name), "wb") as f:
            f.write(data)

    write(folder, "video.zip", [(info("Cancion de prueba.mp4"), VIDEO)])
    write(folder, "video-upper.zip", [(info("Canción Ñandú.MKV", utf8=True), VIDEO)])
    write(folder, "video-stored.zip", [(info("clip.webm"), VIDEO)], zipfile.ZIP_STORED)
    write(folder, "pair.zip", [(info("Tema 1.cdg"), CDG), (info("Tema 1.mp3"), MP3)])
    write(folder, "pair-readme.zip",
          [(info("readme.txt"), readme[1]), (info("Tema 2.CDG"), CDG), (info("Tema 2.Mp3"), MP3)])
    with open(os.path.join(folder, "sizes-after-data.zip"), "wb") as f:
        with zipfile.ZipFile(Unseekable(f), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(info("Tema 3.cdg"), CDG)
            z.writestr(info("Tema 3.mp3"), MP3)
    write(folder, "latin-name.zip", [(info("cancixn.mp4"), VIDEO)])
    rename_bytes(os.path.join(folder, "latin-name.zip"), b"cancixn.mp4", b"canci\xa2n.mp4")
    # A comment longer than libarchive looks back for the end record, and a
    # program before the zip, as a self-extracting zip has it.
    with zipfile.ZipFile(os.path.join(folder, "long-comment.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(info("Comentado.mp4"), VIDEO)
        z.comment = b"Letra y musica. " * 4095
    with open(os.path.join(folder, "video.zip"), "rb") as f:
        zipped = f.read()
    with open(os.path.join(folder, "self-extracting.zip"), "wb") as f:
        f.write(b"MZ" + os.urandom(SELF_EXTRACTOR) + zipped)
    write(folder, "fifteen-extras.zip",
          [(info("nota%02d.txt" % i), b"nota\n") for i in range(15)] + [(info("ok.mp4"), VIDEO)])

    write(folder, "dotdot.zip", [(info("../x.mp4"), VIDEO)])
    write(folder, "dotdot-alone.zip", [(info(".."), VIDEO), (info("y.mp4"), VIDEO)])
    write(folder, "absolute.zip", [(info("/lirana-zip-test-abs.mp4"), VIDEO)])
    write(folder, "subfolder.zip", [(info("sub/x.mp4"), VIDEO)])
    write(folder, "backslash.zip", [(info("sub\\x.mp4"), VIDEO)])
    write(folder, "folder-entry.zip",
          [(info("canciones/", stat.S_IFDIR | 0o755), b""), (info("x.mp4"), VIDEO)])
    write(folder, "control-char.zip", [(info("x\ny.mp4"), VIDEO)])
    write(folder, "symlink.zip", [(info("x.mp4", stat.S_IFLNK | 0o777), b"/etc/passwd")])
    write(folder, "two-videos.zip", [(info("a.mp4"), VIDEO), (info("b.avi"), VIDEO)])
    write(folder, "same-video-twice.zip", [(info("a.mp4"), VIDEO), (info("a.mp4"), VIDEO)])
    write(folder, "two-pairs.zip", [(info("a.cdg"), CDG), (info("a.mp3"), MP3),
                                    (info("b.cdg"), CDG), (info("b.mp3"), MP3)])
    write(folder, "video-and-pair.zip",
          [(info("a.cdg"), CDG), (info("a.mp3"), MP3), (info("c.mov"), VIDEO)])
    write(folder, "cdg-alone.zip", [(info("a.cdg"), CDG), readme])
    write(folder, "mp3-alone.zip", [(info("a.mp3"), MP3)])
    write(folder, "pair-names-differ.zip", [(info("a.cdg"), CDG), (info("A.mp3"), MP3)])
    write(folder, "only-readme.zip", [readme])
    write(folder, "empty.zip", [])
    write(folder, "seventeen.zip",
          [(info("nota%02d.txt" % i), b"nota\n") for i in range(16)] + [(info("ok.mp4"), VIDEO)])
    write(folder, "ten-thousand.zip",
          [(info("n%05d.txt" % i), b"") for i in range(9999)] + [(info("ok.mp4"), VIDEO)],
          zipfile.ZIP_STORED)

    # One song, listed 60,000 times over in 4 MB of directory.
    long_directory(os.path.join(folder, "long-directory.zip"),
                   os.path.join(folder, "video.zip"), DIRECTORY_COPIES)

    # 10 GiB of zeros that say so: refused on the sizes alone.
    hand_made(os.path.join(folder, "bomb-10g.zip"), "bomba.mp4", BOMB, BOMB)
    # The same zeros claiming 4 MiB: only counting the written bytes stops it.
    hand_made(os.path.join(folder, "bomb-lying.zip"), "bomba.mp4", BOMB, 4 * MIB)
    # 100 MiB of zeros beside 1 MiB of noise: the sizes pass (the file is
    # large), the zeros' own ratio does not.
    # The same zeros with their sizes after the data: the local headers are
    # read through to count them, and the reading stops at the ratio.
    hand_made(os.path.join(folder, "bomb-sizes-after.zip"), "bomba.mp4", BOMB, BOMB,
              sizes_after=True)
    # 1 GiB of zeros, honest: takes seconds to write, for stopping it midway
    # (with a ratio limit raised to let it through).
    hand_made(os.path.join(folder, "zeros-1g.zip"), "ceros.mp4", ZEROS, ZEROS)
    write(folder, "ratio.zip", [(info("relleno.txt"), os.urandom(RATIO_NOISE)),
                                (info("ceros.mp4"), bytes(RATIO_ZEROS))])

    with open(os.path.join(folder, "text.zip"), "wb") as f:
        f.write(b"Esto no es un zip, es un texto.\n" * 10)
    with open(os.path.join(folder, "garbage.zip"), "wb") as f:
        f.write(b"PK\x03\x04" + os.urandom(4000))
    with open(os.path.join(folder, "nothing.zip"), "wb") as f:
        pass


if __name__ == "__main__":
    if sys.argv[1] == "--small":
        make_small()
    main(sys.argv[-1])
