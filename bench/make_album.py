#!/usr/bin/python3
"""Writes a synthetic album of Musepack files for the benchmarks.

    make_album.py DIR COUNT [--seed S] [--cover first|last]

DIR receives COUNT files named "NNNNNN <word>.mpc". Each holds a few hundred
bytes of filler audio (a Musepack stream marker and random bytes) and ends
in an APE 2.0 tag (header, 6 to 8 text items, footer). The track numbers are
a random permutation of 1..COUNT, so name order and track order differ.

Every fourth file among tracks 1 to 255 also carries an ID3v1.1 tag after its
APE tag, the layout a tagger leaves when asked for both. Such a file shows
its ID3v1 tag to a reader that looks only at the file's very end, and its
APE tag to one that looks past the ID3v1 block; both hold the same title,
artist, album and track number, so either reader makes the same sheet.

With --cover, the first file also carries a 4 MiB binary item "Cover Art
(Front)", placed before or after its text items.

With audio_bytes (write_album), each file is about that long, between half
and one and a half times it, as real tracks are: the audio beyond the
filler is a hole, which takes no disk space and which no reader of the
tags reads.

With replaygain (write_album), every file carries ReplayGain: "items" adds
the four REPLAYGAIN_ items to its APE tag, "header" puts an SV8 stream
header and RG packet, as mpcgain leaves them, at the start of its audio.

The output is deterministic for a given COUNT and seed.
"""
import argparse
import os
import random
import struct

ARTISTS = ["Ann Ode", "Bo Rivers", "Chloé Dubois", "Dmitri Орлов", "Eun-ji 김"]
WORDS = ["Intro", "Morning", "Étude", "Nocturne", "Walk", "Rain", "夜の歌", "Coda",
         "Drift", "Signal", "Señal", "Bridge", "Echo", "Lullaby", "Vals", "Outro"]
GENRES = ["Jazz", "Rock", "Ambient", "Classical", "Electronic"]
ALBUM = "Bench Sessions"
COVER_SIZE = 4 * 1024 * 1024

APE_HAS_HEADER = 1 << 31
APE_IS_HEADER = 1 << 29
APE_BINARY = 1 << 1


def ape_item(key, value, flags=0):
    data = value if isinstance(value, bytes) else value.encode("utf-8")
    return struct.pack("<II", len(data), flags) + key.encode("ascii") + b"\0" + data


def ape_tag(items):
    body = b"".join(items)
    size = len(body) + 32

    def frame(flags):
        return b"APETAGEX" + struct.pack("<IIII", 2000, size, len(items), flags) + bytes(8)

    return frame(APE_HAS_HEADER | APE_IS_HEADER) + body + frame(APE_HAS_HEADER)


def id3v1_field(text, width):
    data = text.encode("utf-8")[:width]
    return data + bytes(width - len(data))


def id3v1_tag(title, artist, track, year, genre_number):
    return (b"TAG" + id3v1_field(title, 30) + id3v1_field(artist, 30) + id3v1_field(ALBUM, 30)
            + id3v1_field(year, 4) + id3v1_field("", 28) + bytes([0, track, genre_number]))


def text_items(rng, track, count, title, artist, year):
    items = [
        ape_item("Title", title),
        ape_item("Artist", artist),
        ape_item("Album", ALBUM),
        ape_item("Track", f"{track}/{count}" if rng.random() < 0.5 else str(track)),
        ape_item("Year", year),
        ape_item("Genre", rng.choice(GENRES)),
    ]
    extra = rng.randrange(3)  # 6, 7 or 8 text items
    if extra >= 1:
        items.append(ape_item("Comment", f"Take {rng.randrange(1, 20)}, room {rng.choice('ABC')}"))
    if extra >= 2:
        items.append(ape_item("Composer", rng.choice(ARTISTS)))
    return items


def replaygain_items(track):
    gain, peak = f"{-(track % 20) / 2:.2f} dB", f"{0.5 + (track % 50) / 100:.6f}"
    return [ape_item("REPLAYGAIN_TRACK_GAIN", gain), ape_item("REPLAYGAIN_TRACK_PEAK", peak),
            ape_item("REPLAYGAIN_ALBUM_GAIN", "-7.89 dB"), ape_item("REPLAYGAIN_ALBUM_PEAK", "0.991394")]


def sv8_packet(key, data):
    return key + bytes([2 + 1 + len(data)]) + data


# A stream header and an RG packet of version 1: gains and peaks in 1/256 dB.
SV8_HEADER = (b"MPCK" + sv8_packet(b"SH", bytes.fromhex("735bdd4e0882d844001b1b"))
              + sv8_packet(b"RG", bytes.fromhex("01499c544b4e115968")))


def write_album(directory, count, seed, cover, audio_bytes=None, replaygain=None):
    rng = random.Random(seed * 1_000_003 + count)
    # Lengths from a generator of their own, so that the rest stays as it is.
    lengths = random.Random(seed) if audio_bytes else None
    tracks = list(range(1, count + 1))
    rng.shuffle(tracks)
    os.makedirs(directory, exist_ok=True)
    for index, track in enumerate(tracks):
        # Short texts, so that an ID3v1 copy holds them whole.
        title = f"{rng.choice(WORDS)} {track}"
        artist = rng.choice(ARTISTS)
        year = str(rng.randrange(1960, 2025))
        items = text_items(rng, track, count, title, artist, year)
        if cover and index == 0:
            art = ape_item("Cover Art (Front)", b"cover.jpg\0" + rng.randbytes(COVER_SIZE), APE_BINARY)
            items = [art] + items if cover == "first" else items + [art]
        if replaygain == "items":
            items += replaygain_items(track)
        audio = (SV8_HEADER if replaygain == "header" else b"MPCK") + rng.randbytes(rng.randrange(200, 1200))
        data = audio + ape_tag(items)
        if track <= 255 and track % 4 == 0:
            data += id3v1_tag(title, artist, track, year, 8)  # 8: Jazz
        name = f"{index:06d} {rng.choice(WORDS)}.mpc"
        with open(os.path.join(directory, name), "wb") as out:
            out.write(audio)
            if lengths:
                out.seek(lengths.randrange(audio_bytes // 2, audio_bytes * 3 // 2))
            out.write(data[len(audio):])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cover", choices=["first", "last"])
    args = parser.parse_args()
    write_album(args.directory, args.count, args.seed, args.cover)


if __name__ == "__main__":
    main()
