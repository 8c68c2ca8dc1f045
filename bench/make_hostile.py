#!/usr/bin/python3
"""Writes a one-track album whose tag is made to be slow or hungry to read.

    make_hostile.py KIND DIR SIZE

DIR receives "01 Hostile.mpc": a Musepack stream marker, a little filler and
an APE tag that ends the file, its first item "Track=1". KIND and SIZE:

  empty-runs    SIZE MiB of tag: after Track=1, units of two empty items
                (18 zero bytes) and one tiny item, 29 bytes each
  ordinary      SIZE MiB of tag: after Track=1, tiny items alone
  many-values   SIZE APE 1.0 items "Note", each 8,200 bytes of Latin-1 that
                become 16,400 bytes of UTF-8
  repeated-title SIZE APE 1.0 items "Title", each 8,200 bytes of Latin-1:
                only the last one counts
  zero-value    a "Title" item whose value is SIZE zero bytes, left as a
                hole: the file takes a few KiB on disk
  latin1-value  a "Title" item of SIZE MiB of Latin-1 (APE 1.0), which
                becomes twice that in UTF-8

The output is the same for the same KIND and SIZE.
"""
import os
import struct
import sys

MIB = 1024 * 1024
AUDIO = b"MPCK" + bytes(range(256)) * 2
TINY_ITEM = struct.pack("<II", 1, 0) + b"x\0" + b"1"
EMPTY_ITEM = bytes(9)
LATIN1_VALUE = b"\xe9" * 8200  # "é" in Latin-1, two bytes in UTF-8


def item_header(key, value_size):
    return struct.pack("<II", value_size, 0) + key + b"\0"


def item(key, value):
    return item_header(key, len(value)) + value


def footer(version, items_size, count):
    size = items_size + 32
    if size >= 1 << 32:
        sys.exit(f"make_hostile.py: a tag of {size} bytes does not fit its size field")
    return b"APETAGEX" + struct.pack("<IIII", version, size, count, 0) + bytes(8)


class TagWriter:
    """Writes the items of a tag in pieces, counting them, then its footer."""

    def __init__(self, out, version):
        self.out, self.version, self.size, self.count = out, version, 0, 0
        out.write(AUDIO)
        self.add(item(b"Track", b"1"))

    def add(self, data, count=1):
        self.out.write(data)
        self.size += len(data)
        self.count += count

    def hole(self, length):
        self.out.seek(length, os.SEEK_CUR)
        self.size += length

    def close(self):
        self.out.write(footer(self.version, self.size, self.count))


def fill(tag, unit, count_per_unit, tag_mib):
    units = (tag_mib * MIB - 32 - tag.size) // len(unit)
    batch = 1 << 16
    for done in range(0, units, batch):
        n = min(batch, units - done)
        tag.add(unit * n, count_per_unit * n)


def write(kind, out, size):
    if kind == "empty-runs":
        tag = TagWriter(out, 2000)
        fill(tag, EMPTY_ITEM * 2 + TINY_ITEM, 3, size)
    elif kind == "ordinary":
        tag = TagWriter(out, 2000)
        fill(tag, TINY_ITEM, 1, size)
    elif kind in ("many-values", "repeated-title"):
        tag = TagWriter(out, 1000)
        one = item(b"Note" if kind == "many-values" else b"Title", LATIN1_VALUE)
        for done in range(0, size, 1024):
            n = min(1024, size - done)
            tag.add(one * n, n)
    elif kind == "zero-value":
        tag = TagWriter(out, 2000)
        tag.add(item_header(b"Title", size))
        tag.hole(size)
    elif kind == "latin1-value":
        tag = TagWriter(out, 1000)
        tag.add(item_header(b"Title", size * MIB))
        for _ in range(size):
            tag.add(b"\xe9" * MIB, 0)
    else:
        sys.exit(f"make_hostile.py: no input of the kind {kind}")
    tag.close()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    kind, directory, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "01 Hostile.mpc"), "wb") as out:
        write(kind, out, size)


if __name__ == "__main__":
    main()
