#!/usr/bin/python3
"""What one would write without velumir: the same CUE sheet from the same
APE tags, read with mutagen (Debian's python3-mutagen).

    mutagen_cue.py SHEET

Lists the Musepack files of the current directory in velumir's order (by
name, ASCII case ignored), reads each file's APE tag with mutagen, and writes
the disc PERFORMER ("Various Artists" when neighbouring artists differ) and
TITLE, then one track per file in track-number order.
"""
import os
import re
import sys

from mutagen.apev2 import APEv2

LEADING_NUMBER = re.compile(r"\s*([+-]?\d+)")


def track_value(text):
    """The number at the start of a track text, as C's atoi reads it."""
    match = LEADING_NUMBER.match(text or "")
    return int(match.group(1)) if match else 0


def text(tag, key):
    value = tag.get(key)
    return None if value is None else str(value).split("\0")[0]


def musepack_files():
    names = os.listdir(".")
    for suffix in (".mpc", ".mp+"):
        found = [n for n in names if n.lower().endswith(suffix)]
        if found:
            found = [n for n in found if not n.startswith(".") and os.path.isfile(n)]
            return sorted(found, key=lambda n: (n.lower(), len(n), n))
    return []


def main():
    if len(sys.argv) != 2:
        print("usage: mutagen_cue.py SHEET")
        return 2
    tracks = []
    for name in musepack_files():
        tag = APEv2(name)
        tracks.append((name, text(tag, "Title"), text(tag, "Artist"), text(tag, "Album"),
                       track_value(text(tag, "Track"))))
    if not tracks:
        print("No files?")
        return 1
    artists = [t[2] for t in tracks]
    performer = artists[0]
    if any(a != b for a, b in zip(artists, artists[1:])):
        performer = "Various Artists"
    by_number = {t[4]: t for t in tracks}
    if len(by_number) != len(tracks) or sorted(by_number) != list(range(1, len(tracks) + 1)):
        print("Invalid track numbers.")
        return 1
    lines = []
    if performer:
        lines.append(f'PERFORMER "{performer}"\n')
    if tracks[0][3]:
        lines.append(f'TITLE "{tracks[0][3]}"\n')
    for number in range(1, len(tracks) + 1):
        name, title, artist, _, _ = by_number[number]
        lines.append(f'FILE "{name}" WAVE\n  TRACK {number:02d} AUDIO\n')
        if title:
            lines.append(f'    TITLE "{title}"\n')
        if artist:
            lines.append(f'    PERFORMER "{artist}"\n')
        lines.append("    INDEX 01 00:00:00\n")
    with open(sys.argv[1], "w", encoding="utf-8") as sheet:
        sheet.writelines(lines)
    print("Done.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
