"""libcue itself (Debian libcue-dev), through tests/players/libcue_fields:
every field it hands out of a sheet, the lines of extended sheets among
them. cueprint parses with a copy of its own and shows fewer of them. Its
limits are in readers.LIMITS, under "libcue fields"."""
import collections
import os
import re

from readers import REJECTED, _run


class Fields(collections.namedtuple("Fields", "count disc tracks")):
    """What a reader reports of a sheet field by field: the track count, a
    dict of the disc's fields and one of each track's, in track order. Keys
    are the sheet's commands ("PERFORMER", "REM DATE", "ISRC", "FILE"),
    values bytes."""

    def without(self, *keys):
        """These fields with `keys` dropped everywhere."""
        def drop(fields):
            return {k: v for k, v in fields.items() if k not in keys}
        return Fields(self.count, drop(self.disc), list(map(drop, self.tracks)))

    def first_words(self, *keys):
        """These fields with the values of `keys` cut at their first space."""
        def cut(fields):
            return {k: v.split(b" ")[0] if k in keys else v
                    for k, v in fields.items()}
        return Fields(self.count, cut(self.disc), list(map(cut, self.tracks)))


# libcue_fields prints libcue's names; these are the sheet's commands that
# fill them. libcue takes REM GENRE for the CD-TEXT genre, and the CD-TEXT
# UPC/EAN is where it would keep a disc's catalog number. Other fields keep
# libcue's names, so that a line landing somewhere unexpected shows.
_LIBCUE_NAMES = {"FILE": "FILE", "ISRC": "ISRC", "PTI_TITLE": "TITLE",
                 "PTI_PERFORMER": "PERFORMER", "PTI_SONGWRITER": "SONGWRITER",
                 "PTI_GENRE": "REM GENRE", "REM_DATE": "REM DATE",
                 **{f"REM_REPLAYGAIN_{scope}_{value}":
                    f"REM REPLAYGAIN_{scope}_{value}"
                    for scope in ("ALBUM", "TRACK") for value in ("GAIN", "PEAK")}}
_LIBCUE_DISC_NAMES = dict(_LIBCUE_NAMES, PTI_UPC_ISRC="CATALOG")


def libcue_fields(path):
    """What libcue hands out of the sheet at `path`, as Fields, or REJECTED;
    through tests/players/libcue_fields, named by VELUMIR_LIBCUE_FIELDS."""
    program = os.environ.get("VELUMIR_LIBCUE_FIELDS")
    if not program:
        raise AssertionError("VELUMIR_LIBCUE_FIELDS is not set: libcue_fields "
                             "is built where pkg-config finds libcue (Debian "
                             "libcue-dev)")
    proc = _run([program, str(path)])
    # Like cueprint, libcue complains of errors and goes on with what it read.
    if proc.returncode or re.search(rb"syntax error|bad character",
                                    proc.stderr):
        return REJECTED
    first, *lines = proc.stdout.split(b"\n")[:-1]
    count = int(first.split(b"\t")[1])
    disc, tracks = {}, [{} for _ in range(count)]
    for line in lines:
        scope, field, value = line.split(b"\t", 2)
        field = field.decode()
        if scope == b"disc":
            disc[_LIBCUE_DISC_NAMES.get(field, field)] = value
        else:
            tracks[int(scope) - 1][_LIBCUE_NAMES.get(field, field)] = value
    return Fields(count, disc, tracks)
