"""The readers our sheets are written for, as the tests run them.

- "libcue": cueprint (Debian cuetools), whose parser is the one libcue
  grew from; what most players built on libcue see;
- MPD (Debian mpd): a daemon of the tests' own, with the cue playlist
  plugin showing each sheet as a directory of songs, asked through its
  protocol (mpd_reader.py);
- mpv (Debian mpv): the chapters it lists for a sheet;
- libcue itself (Debian libcue-dev), through tests/players/libcue_fields:
  every field it hands out, the lines of extended sheets among them
  (libcue_reader.py); cueprint parses with a copy of its own and shows
  fewer of them.

Each reader gives a Reading: the track count it reports, the disc's
performer and title, and (performer, title) per track in track order, all
as bytes (None where the reader reports nothing). LIMITS is the one place
that says where a reader cannot report what the sheet holds.
"""
import collections
import ctypes
import pathlib
import re
import shutil
import subprocess

from mpd_daemon import TIMEOUT


class Reading(collections.namedtuple("Reading", "count performer title tracks")):
    """What a reader reports of a sheet; equal to a plain tuple of the same."""

    def values(self, change):
        """This reading with `change` applied to every value it holds."""
        def apply(value):
            return None if value is None else change(value)
        return Reading(self.count, apply(self.performer), apply(self.title),
                       [(apply(p), apply(t)) for p, t in self.tracks])


REJECTED = "rejected"  # what a reader reports of a sheet it refuses whole


# --- where a reader cannot show what the sheet holds ---------------------------
#
# Each limit names its reader, says when it applies (given the sheet's bytes
# and the reading that the sheet's values call for) and what the reader
# reports then instead. docs/players.md lists the same limits for people.

class Cut(bytes):
    """A value that a reader reports cut short: equal to any shorter start."""

    def __eq__(self, other):
        return (isinstance(other, bytes) and len(other) < len(self)
                and self.startswith(other))

    __hash__ = bytes.__hash__

    def __repr__(self):
        return f"Cut({bytes(self)[:20]!r}..., {len(self)} bytes)"


def _lines(sheet):
    return [line.rstrip(b"\r") for line in sheet.split(b"\n")]


def _quoted(sheet, command=b""):
    """The sheet's quoted texts in order (of the lines that start with
    `command`): from a line's first quote to its last."""
    return [line[line.index(b'"') + 1:line.rindex(b'"')]
            for line in _lines(sheet)
            if b'"' in line and line.startswith(command)]


def _libcue_first_99(reading):
    # The lines of tracks 100 and on land on track 99: of each field, the
    # last value given wins.
    rest = reading.tracks[98:]
    last = [next((t[field] for t in reversed(rest) if t[field] is not None),
                 None) for field in (0, 1)]
    return Reading(99, reading.performer, reading.title,
                   reading.tracks[:98] + [tuple(last)])


def _long_line(reading, limit):
    """`reading` with every value whose line is longer than `limit` bytes cut."""
    def cut(value, prefix):
        too_long = value is not None and len(prefix) + len(value) + 1 > limit
        return Cut(value) if too_long else value
    return Reading(reading.count, cut(reading.performer, b'PERFORMER "'),
                   cut(reading.title, b'TITLE "'),
                   [(cut(p, b'    PERFORMER "'), cut(t, b'    TITLE "'))
                    for p, t in reading.tracks])


def _not_utf8(sheet):
    try:
        sheet.decode("utf-8")
        return False
    except UnicodeDecodeError:
        return True


def _uchardet(data):
    """The character set that libuchardet, mpv's guesser, names for `data`
    (Debian libuchardet0, which mpv depends on)."""
    library = ctypes.CDLL("libuchardet.so.0")
    library.uchardet_new.restype = ctypes.c_void_p
    library.uchardet_handle_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                             ctypes.c_size_t]
    library.uchardet_data_end.argtypes = [ctypes.c_void_p]
    library.uchardet_get_charset.argtypes = [ctypes.c_void_p]
    library.uchardet_get_charset.restype = ctypes.c_char_p
    library.uchardet_delete.argtypes = [ctypes.c_void_p]
    detector = library.uchardet_new()
    try:
        library.uchardet_handle_data(detector, data, len(data))
        library.uchardet_data_end(detector)
        return library.uchardet_get_charset(detector).decode()
    finally:
        library.uchardet_delete(detector)


def _mpv_charset(sheet):
    """The set mpv reads a sheet in: None for UTF-8 text, taken as it is;
    else what uchardet guesses."""
    return _uchardet(sheet) if _not_utf8(sheet) else None


def _question_marks(value):
    return value.decode("utf-8", "surrogateescape").encode(
        "utf-8", "replace")


def _lines_starting(sheet, *commands):
    """The sheet's lines, indent aside, that start with one of `commands`
    (each followed by a space)."""
    starts = tuple(command.encode() + b" " for command in commands)
    return [line for line in map(bytes.lstrip, _lines(sheet))
            if line.startswith(starts)]


_REM_UNKEPT = ("REM COMMENT", "REM DISCNUMBER", "REM TOTALDISCS")
_GAINS = ("REM REPLAYGAIN_ALBUM_GAIN", "REM REPLAYGAIN_TRACK_GAIN")

Limit = collections.namedtuple("Limit", "reader text applies shows")

LIMITS = [
    Limit("libcue", "reads no more than 99 tracks; the titles and performers "
          "of the later tracks land on track 99",
          lambda sheet, reading: reading.count > 99, _libcue_first_99),
    Limit("libcue", "takes a backslash before a quote as an escape: a quoted "
          "text ending in a backslash runs on to the next quote, a syntax "
          "error (unless no quote follows)",
          lambda sheet, reading: any(text.endswith(b"\\")
                                     for text in _quoted(sheet)[:-1]),
          lambda reading: REJECTED),
    Limit("libcue", "cannot take a double quote inside a quoted text (a file "
          "name holding one): a syntax error",
          lambda sheet, reading: any(b'"' in text for text in _quoted(sheet)),
          lambda reading: REJECTED),
    Limit("MPD", "shows a tab as a space",
          lambda sheet, reading: b"\t" in sheet,
          lambda reading: reading.values(lambda v: v.replace(b"\t", b" "))),
    Limit("MPD", "cuts a line longer than 4096 bytes short, at 4095 bytes "
          "or before (its read buffer)",
          lambda sheet, reading: max(map(len, _lines(sheet))) > 4096,
          lambda reading: _long_line(reading, 4096)),
    Limit("MPD", "shows each byte that is not part of UTF-8 text as ?",
          lambda sheet, reading: _not_utf8(sheet),
          lambda reading: reading.values(_question_marks)),
    Limit("MPD decoding", "does not decode a track whose FILE line is a "
          "full path: its song has no duration",
          lambda sheet, durations: any(name.startswith(b"/") for name in
                                       _quoted(sheet, b"FILE ")),
          lambda durations: [None] * len(durations)),
    Limit("mpv", "lists the chapters' titles alone: no performers, no disc "
          "title", lambda sheet, reading: True,
          lambda reading: Reading(reading.count, None, None,
                                  [(None, t) for _, t in reading.tracks])),
    Limit("mpv", "does not take a file for a sheet unless its first line ends "
          "within the first 511 bytes (a disc performer of 499 bytes or more)",
          lambda sheet, reading: len(_lines(sheet)[0]) + 1 >= 512,
          lambda reading: REJECTED),
    *[Limit("mpv", "reads a sheet that is not UTF-8 in the set that uchardet "
            f"guesses for the whole of it, here {name}",
            lambda sheet, reading, name=name: _mpv_charset(sheet) == name,
            lambda reading, name=name: reading.values(
                lambda v: v.decode(name).encode("utf-8")))
      for name in ("WINDOWS-1252", "ISO-8859-1", "ISO-8859-2", "ISO-8859-4",
                   "ISO-8859-15", "WINDOWS-1250", "WINDOWS-1257", "KOI8-R",
                   "WINDOWS-1251", "ISO-8859-5")],
    Limit("mpv", "converts a sheet that is not UTF-8 from the set that "
          "uchardet guesses for the whole of it, FILE names included: unless "
          "it guesses UTF-8, a name with a byte beyond ASCII then names no "
          "file, and mpv gives up on the sheet",
          lambda sheet, reading: _mpv_charset(sheet) not in (None, "UTF-8")
          and any(max(name, default=0) >= 0x80
                  for name in _quoted(sheet, b"FILE ")),
          lambda reading: REJECTED),
    Limit("libcue fields", "reads no more than 99 tracks, as cueprint: the "
          "lines of tracks 100 and on land on track 99, the last one winning",
          lambda sheet, fields: fields.count > 99,
          lambda fields: fields._replace(count=99, tracks=fields.tracks[:98] + [
              {k: v for t in fields.tracks[98:] for k, v in t.items()}])),
    Limit("libcue fields", "keeps no REM COMMENT, REM DISCNUMBER or REM "
          "TOTALDISCS: the REM values it hands out are DATE and ReplayGain "
          "alone (REM GENRE it keeps as the CD-TEXT genre)",
          lambda sheet, fields: bool(_lines_starting(sheet, *_REM_UNKEPT)),
          lambda fields: fields.without(*_REM_UNKEPT)),
    Limit("libcue fields", "hands out no CATALOG: 2.2.1 reads the line but "
          "has no getter for it, and the disc's CD-TEXT UPC/EAN stays empty",
          lambda sheet, fields: bool(_lines_starting(sheet, "CATALOG")),
          lambda fields: fields.without("CATALOG")),
    Limit("libcue fields", "hands out a ReplayGain gain as its number alone, "
          "without ' dB': it keeps the REM value's first word",
          lambda sheet, fields: bool(_lines_starting(sheet, *_GAINS)),
          lambda fields: fields.first_words(*_GAINS)),
]


def expected(reader, sheet, reading):
    """What `reader` reports of `sheet`, whose values call for `reading`."""
    for limit in LIMITS:
        if reading == REJECTED:
            break
        if limit.reader == reader and limit.applies(sheet, reading):
            reading = limit.shows(reading)
    return reading


def assert_reads(test, name, reader, path, reading):
    """`reader` (LIMITS call it `name`) reports of the sheet at `path` what
    its values call for, `reading`, but for the reader's limits."""
    sheet = pathlib.Path(path).read_bytes()
    test.assertEqual(reader(path), expected(name, sheet, reading),
                     f"{name} reading {path}")


def _need(tool, package):
    if shutil.which(tool) is None:
        raise AssertionError(f"{tool} (Debian package {package}) is missing")


def _run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=TIMEOUT)


# --- libcue ----------------------------------------------------------------

def libcue(path):
    """What cueprint reports of the sheet at `path`, or REJECTED."""
    _need("cueprint", "cuetools")
    # One field a line: values hold no line breaks, but any other byte.
    proc = _run(["cueprint", "-i", "cue", "-d", r"%N\n%P\n%T\n",
                 "-t", r"%n\n%p\n%t\n", str(path)])
    # It exits with 0 after most errors in a sheet, having read what it
    # could; it complains of them, and of some it can live with (too many
    # tracks), on standard error.
    if proc.returncode or re.search(rb"syntax error|bad character",
                                    proc.stderr):
        return REJECTED
    count, performer, title, *fields = proc.stdout.split(b"\n")[:-1]
    rows = [fields[n:n + 3] for n in range(0, len(fields), 3)]
    _check_numbers([row[0] for row in rows], "cueprint")
    return Reading(int(count), performer or None, title or None,
                   [(p or None, t or None) for _, p, t in rows])


def _check_numbers(numbers, reader):
    for expected, number in enumerate(numbers, 1):
        if int(number) != expected:
            raise AssertionError(f"{reader} numbered track {number!r} "
                                 f"where {expected} was due")


# --- mpv ---------------------------------------------------------------------

# One line per chapter: its start, mpv's on-screen marker for the current
# chapter between the bytes 0xFD and 0xFE (which UTF-8 text never holds),
# then "(n) title", or "(n) of count" for a chapter without a title. Titles
# come out as they are (no markup escaped), in UTF-8 whatever the locale.
_CHAPTER = re.compile(rb"^[0-9:.]+ +\xfd[^\xfe]*\xfe\(([0-9]+)\) (.*)$")


def mpv(path):
    """The chapters mpv lists for the sheet at `path`: their titles alone."""
    _need("mpv", "mpv")
    path = pathlib.Path(path)
    # The chapter list goes to standard output among mpv's other messages;
    # --really-quiet would silence it too.
    proc = _run(["mpv", "--no-config", "--ao=null", "--vo=null", "--end=0.1",
                 "--term-playing-msg=${chapter-list}", "--", path.name],
                cwd=path.parent)
    rows = [m.groups() for m in map(_CHAPTER.match, proc.stdout.splitlines())
            if m]
    if not rows:
        return REJECTED
    _check_numbers([number for number, _ in rows], "mpv")
    untitled = b"of %d" % len(rows)
    return Reading(len(rows), None, None,
                   [(None, None if title == untitled else title)
                    for _, title in rows])
