"""Shared helpers of the end-to-end tests.

They run the built velumir in a scratch directory, build the tag bytes that
Musepack files carry at their end, and check what a run leaves on disk.

Environment:
  VELUMIR_BIN       the binary under test (required)
  VELUMIR_WRAPPER   optional command put before it, e.g. "wine"
  VELUMIR_PLATFORM  "linux" (default) or "windows": selects what the tests
                    expect of the platform (platforms.py)
"""
import collections
import contextlib
import os
import pathlib
import random
import shlex
import signal
import stat
import struct
import subprocess
import sys
import tempfile

from platforms import PLATFORM, decode, require, require_name, text
from readers import Reading, assert_reads, libcue

BIN = os.environ.get("VELUMIR_BIN")
if not BIN:
    raise RuntimeError("set VELUMIR_BIN to the velumir binary under test")
BIN = os.path.abspath(BIN)
WRAPPER = shlex.split(os.environ.get("VELUMIR_WRAPPER", ""))

EOL = PLATFORM["sheet_eol"]
STDOUT_EOL = PLATFORM["stdout_eol"]
full_path = PLATFORM["full_path"]
FAIL = PLATFORM["fail_status"]
PATH_LIMIT = 4096  # bytes of a full path, its terminating NUL included

TIMEOUT = 120  # seconds; only guards against a hanging run, even on a busy machine

USAGE = [
    "velumir v0.0.3",
    "Usage: velumir [options] <cue name>",
    "Options:",
    " -f   : include full paths to files",
]
# --help lists the other options too; the usage text stays as it was.
HELP = USAGE + [
    " --utf8 : write the sheets in UTF-8",
    " --extended : add album artist, discs, date, genre, composer, ISRC, "
    "catalog and ReplayGain lines",
    " -r, --recursive : write the sheets in every album folder below too",
    " -j N, --jobs=N : with --recursive, work on N albums at once (default 64)",
    " --pattern : name each sheet from its album's tags, as in "
    "'{albumartist} - {album}.cue'",
    "             fields: {album} {artist} {albumartist} {year} {genre} "
    "{disc} {folder};",
    "             {field|text} gives text where the album has no value; "
    "{{ and }} are braces",
    " -n, --dry-run : change nothing: say what a run would write",
    " -q, --quiet : print only what went wrong",
    " --summary : end with a summary line on standard error, also off a "
    "terminal",
    " -C DIR, --directory=DIR : run as if started in DIR",
    " -h, --help : print this text",
    " --version : print the version",
]

Result = collections.namedtuple("Result", "status lines stderr")


def signals_at_default():
    """In a child about to start the tool: every signal that this process
    ignores back to its default. The tool keeps a signal it was started
    ignoring (a job that a script puts in the background ignores SIGINT and
    SIGQUIT); the tests stop it as a person at a terminal would, whatever
    their own runner was started ignoring."""
    for number in signal.valid_signals():
        if signal.getsignal(number) is signal.SIG_IGN:
            signal.signal(number, signal.SIG_DFL)


def run(cwd, *args, env=None, umask=None, setup=None, timeout=TIMEOUT):
    """Run the tool in `cwd`; stdout is split into lines of text.

    The locale is pinned to C.UTF-8 unless `env` says otherwise, so that the
    character set of APE 2.0 values is known (platforms.py).  `umask` and
    `setup` act in the child just before it starts the tool.
    """
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    environment.update(env or {})

    def child():
        signals_at_default()
        if umask is not None:
            os.umask(umask)
        if setup is not None:
            setup()

    proc = subprocess.run(
        WRAPPER + [BIN, *map(str, args)], cwd=cwd, env=environment,
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, timeout=timeout, preexec_fn=child)
    out = proc.stdout
    if out and not out.endswith(STDOUT_EOL):
        raise AssertionError(f"output does not end with a line end: {out!r}")
    lines = [decode(line) for line in out.split(STDOUT_EOL)[:-1]]
    return Result(proc.returncode, lines, proc.stderr)


def crash_seed():
    """The seed of a test's random moments: VELUMIR_CRASH_SEED repeats an
    earlier run's, which is printed to stderr."""
    value = os.environ.get("VELUMIR_CRASH_SEED")
    value = int(value) if value else random.randrange(2 ** 32)
    print(f"\nVELUMIR_CRASH_SEED={value}", file=sys.stderr)
    return value


# --- scratch directories and their contents ---------------------------------

@contextlib.contextmanager
def scratch():
    """A fresh empty directory, by its physical path (as getcwd reports it)."""
    with tempfile.TemporaryDirectory(prefix="velumir-e2e-") as name:
        yield pathlib.Path(os.path.realpath(name))


Link = collections.namedtuple("Link", "target")   # symbolic link
HardLink = collections.namedtuple("HardLink", "target")  # second name
DIR = object()                                     # empty directory
FIFO = object()                                    # named pipe


def populate(directory, layout):
    """Make the entries of `layout` (name -> bytes, Link, HardLink, DIR or
    FIFO); a HardLink's target comes earlier in the layout.

    Skips the running test where the platform cannot have them.
    """
    for name, what in layout.items():
        require_name(name)
        if isinstance(what, Link):
            require("symlinks")
        elif what is FIFO:
            require("fifos")
    for name, what in layout.items():
        path = pathlib.Path(directory, name)
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(what, Link):
            os.symlink(what.target, path)
        elif isinstance(what, HardLink):
            os.link(pathlib.Path(directory, what.target), path)
        elif what is DIR:
            path.mkdir()
        elif what is FIFO:
            os.mkfifo(path)
        else:
            path.write_bytes(what)


def snapshot(directory):
    """Every entry below `directory` with its kind, mode and content."""
    found = {}
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                content = os.readlink(path)
            elif stat.S_ISREG(info.st_mode):
                content = pathlib.Path(path).read_bytes()
            else:
                content = None
            found[os.path.relpath(path, directory)] = (info.st_mode, content)
    return found


def assert_no_leftovers(test, directory, expected_names):
    """The directory holds exactly these names, hidden ones included."""
    test.assertEqual(sorted(os.listdir(directory)), sorted(expected_names))


# --- tag bytes ----------------------------------------------------------------

APE_HAS_HEADER = 1 << 31
APE_IS_HEADER = 1 << 29
BINARY = 2      # item flags of a binary value
LOCATOR = 4     # item flags of a locator (read as text)
EMPTY = b"\0"   # a value of non-zero size whose text is empty
FILLER = b"MPCK" + bytes(range(256)) * 2  # stands for the audio frames


def _bytes(value):
    return value.encode("utf-8") if isinstance(value, str) else bytes(value)


def ape_item(key, value, flags=0):
    value = _bytes(value)
    return struct.pack("<2I", len(value), flags) + _bytes(key) + b"\0" + value


def ape_tag(items, version=2000, header=False, count=None, size=None):
    """An APE tag: items are (key, value) or (key, value, flags).

    `count` and `size` replace the footer's true item count and tag size, to
    make damaged tags.
    """
    body = b"".join(ape_item(*item) for item in items)
    size = len(body) + 32 if size is None else size
    count = len(items) if count is None else count
    flags = APE_HAS_HEADER if header else 0

    def block(extra):
        return (b"APETAGEX" + struct.pack("<4I", version, size, count,
                                          flags | extra) + bytes(8))
    return (block(APE_IS_HEADER) if header else b"") + body + block(0)


def id3v1(title=b"", artist=b"", album=b"", year=b"", comment=b"",
          track=None, genre=255):
    """An ID3v1 block; with `track` it is ID3v1.1 (comment cut to 28 bytes)."""
    def field(value, width):
        return _bytes(value)[:width].ljust(width, b"\0")
    if track is None:
        tail = field(comment, 30)
    else:
        tail = field(comment, 28) + b"\0" + bytes([track])
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30)
            + field(year, 4) + tail + bytes([genre]))


FIELD_KEYS = {"title": "Title", "artist": "Artist", "album": "Album",
              "track": "Track"}


def tags(version=2000, **fields):
    """An APE tag of the given fields (title, artist, album, track)."""
    return ape_tag([(FIELD_KEYS[field], value)
                    for field, value in fields.items() if value is not None],
                   version=version)


def mpc(*blocks):
    """The bytes of a Musepack file ending in the given tag blocks."""
    return FILLER + b"".join(blocks)


def track_file(**fields):
    """A Musepack file with an APE 2.0 tag of the given fields."""
    return mpc(tags(**fields))


def numbered_album(count, title="title "):
    """An album of `count` tracks by Ann, numbered alike in their file names
    (zero-padded to one width) and their tags: the layout, and the tracks of
    its sheet."""
    names = [f"{n:0{len(str(count))}}.mpc" for n in range(1, count + 1)]
    layout = {name: track_file(title=f"{title}{n}", artist="Ann",
                               track=str(n))
              for n, name in enumerate(names, 1)}
    return layout, [Track(name, f"{title}{n}", "Ann")
                    for n, name in enumerate(names, 1)]


# --- the sheet ------------------------------------------------------------------

class Track(collections.namedtuple("Track", "file title performer")):
    """One expected track block; empty or missing title/performer: no line."""
    def __new__(cls, file, title=None, performer=None):
        return super().__new__(cls, file, title, performer)


def sheet_bytes(performer, title, tracks):
    """The sheet expected for a disc performer, disc title and tracks; texts
    given as str are taken in the platform's character set."""
    lines = []
    if performer:
        lines.append(b'PERFORMER "%s"' % text(performer))
    if title:
        lines.append(b'TITLE "%s"' % text(title))
    for number, track in enumerate(tracks, 1):
        lines.append(b'FILE "%s" WAVE' % text(track.file))
        lines.append(b"  TRACK %02d AUDIO" % number)
        if track.title:
            lines.append(b'    TITLE "%s"' % text(track.title))
        if track.performer:
            lines.append(b'    PERFORMER "%s"' % text(track.performer))
        lines.append(b"    INDEX 01 00:00:00")
    return b"".join(line + EOL for line in lines)


def reading(performer, title, tracks):
    """The Reading that a sheet of these values calls for: texts in the
    platform's character set, empty or missing ones as None."""
    def value(v):
        return text(v) if v else None
    return Reading(len(tracks), value(performer), value(title),
                   [(value(t.performer), value(t.title)) for t in tracks])


def assert_sheet(test, path, performer, title, tracks):
    """The sheet at `path` has exactly the expected bytes, and libcue reads
    the same count, titles and performers from it, but for its limits
    (readers.LIMITS)."""
    test.assertEqual(pathlib.Path(path).read_bytes(),
                     sheet_bytes(performer, title, tracks))
    assert_reads(test, "libcue", libcue, path,
                 reading(performer, title, tracks))


def assert_done(test, result, names=1):
    """A run that wrote `names` sheets and said nothing else."""
    test.assertEqual((result.status, result.lines), (0, ["Done."] * names))
    if not WRAPPER:
        test.assertEqual(result.stderr, b"")


def assert_failed(test, result, lines):
    """A failed run that printed exactly these lines."""
    test.assertEqual((result.status, result.lines), (FAIL, lines))
    if not WRAPPER:
        test.assertEqual(result.stderr, b"")
