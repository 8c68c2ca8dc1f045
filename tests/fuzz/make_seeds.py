#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

Seeds for the tag reader are the real-world fixtures' tag ends and a few
made tags; the structured targets (add_tag_item, album) get inputs in the
layout their builders read: a byte, texts led by their length, chunks led by
a two-byte count; the stream header's are headers as encoders lay them out
and gains as taggers write them."""
import hashlib
import os
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
os.environ.setdefault("VELUMIR_BIN", "velumir")  # the builders need no binary
import harness  # noqa: E402  (tag byte builders shared with the end-to-end tests)


def text(value: bytes) -> bytes:
    return bytes([len(value)]) + value


def chunk(value: bytes) -> bytes:
    return struct.pack(">H", len(value)) + value


def save(target: str, data: bytes) -> None:
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def tag_reader_seeds():
    for path in sorted((HERE.parent / "fixtures" / "realworld").rglob("*.mp*")):
        save("tag_reader", path.read_bytes()[-4096:])
    save("tag_reader", harness.ape_tag([(b"Title", b"Caf\xc3\xa9"), (b"Track", b"1")], version=2000))
    save("tag_reader", harness.ape_tag([(b"Artist", b"Ann"), (b"Track", b"2/9")], version=1000))
    save("tag_reader", b"\0" * 64 + harness.id3v1(title=b"Song", artist=b"Ann", track=7, genre=17))
    save("tag_reader", harness.ape_tag([(b"Title", b"A")]) + harness.id3v1(title=b"B"))


def utf8_seeds():
    for value in ("Café", "夜の歌", "🎵 note", "plain ascii"):
        save("utf8", value.encode())
    save("utf8", b"\xc0\x80\xfe\xff\x80\xe9t\xe9")


def add_tag_item_seeds():
    save("add_tag_item", b"\x01" + text(b"Title") + chunk("Café".encode()) + b"\x00" + text(b"TRACK") + chunk(b"7"))
    save("add_tag_item", b"\x03" + text(b"Artist") + chunk(b"Ann") + b"\x05" + text(b"Album") + chunk(b"\xe9t"))


def album_seeds():
    files = b""
    for index in range(3):
        ape_items = b"\x02" + text(b"Title") + text(b"Song %d" % index) + b"\x00" + text(b"Artist") + text(b"Ann") + b"\x00"
        files += b"\x00" + text(b"track") + b"\x01" + chunk(b"MPCK") + b"\x00" + ape_items
    save("album", b"\x00\x03" + files)
    save("album", b"\x01\x02" + b"\x00" + text(b"a") + b"\x03" + chunk(b"") + text(b"T") + text(b"A") + text(b"B")
         + b"\x00\x00" + b"\x10" + text(b"b") + b"\x00" + chunk(b"raw"))
    save("album", b"\x02\x01" + files[: len(files) // 3])


def sv8_packet(key: bytes, data: bytes) -> bytes:
    return key + bytes([2 + 1 + len(data)]) + data


def stream_header_seeds():
    # As mpcenc and mpcgain write it: stream header, RG, encoder info, audio.
    save("stream_header", b"MPCK" + sv8_packet(b"SH", bytes.fromhex("735bdd4e0882d844001b1b"))
         + sv8_packet(b"RG", bytes.fromhex("01499c544b4e115968"))
         + sv8_packet(b"EI", bytes.fromhex("a0011e01")) + sv8_packet(b"AP", b"\xaa" * 20))
    save("stream_header", b"MPCK" + sv8_packet(b"RG", bytes(9)))
    save("stream_header", b"MP+\x07" + bytes(8) + struct.pack("<HhHh", 29490, -789, 12000, 150) + bytes(12))
    save("stream_header", b"MP+\x17" + bytes(8) + struct.pack("<HhHh", 0, 0, 32768, -1) + bytes(12))
    for value in (b"-7.89 dB", b"+1.5 dB", b"-4", b"0.991394"):
        save("stream_header", value)


if __name__ == "__main__":
    tag_reader_seeds()
    utf8_seeds()
    add_tag_item_seeds()
    album_seeds()
    stream_header_seeds()
