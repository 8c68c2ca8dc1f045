"""What the end-to-end tests expect of each platform the tool is built for.

VELUMIR_PLATFORM selects the entry: "linux" (the default) for the POSIX
build, "windows" for velumir.exe, which runs under Wine here.  Everything
the tests expect differently goes through this table; the tests themselves
are shared.

Runs are started with LC_ALL=C.UTF-8.  On Linux that makes the character
set of converted text UTF-8; Wine derives its Windows locale from it too,
and takes English with the ANSI code page 1252.
"""
import os
import unittest


def _ascii_lower(name):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in name.encode())


def _linux_order(name):
    # Letter case aside (ASCII only), ties by bytes.
    return (_ascii_lower(name), name.encode())


def _windows_order(name):
    # As NTFS lists a directory (and Wine with it): by the names in upper
    # case, ties by their 16-bit units.
    upper = "".join(c.upper() if len(c.upper()) == 1 else c for c in name)
    return (upper.encode("utf-16-be"), name.encode("utf-16-be"))


def _windows_path(cwd, name):
    # What Wine's GetFullPathNameA makes of a name in the Unix directory
    # cwd: the root of the Unix file system is drive Z:.
    return "Z:" + str(cwd).replace("/", "\\") + "\\" + name


# The features that some tests depend on, with the reason they are skipped
# where the platform lacks them.
FEATURES = {
    "symlinks": "symbolic links are not what Windows programs meet",
    "fifos": "Windows has no named pipes in the file system",
    "modes": "permission bits and the umask are POSIX features",
    "rlimits": "Windows has no file size limit (RLIMIT_FSIZE) to make "
               "writes fail",
    "locales": "the character set follows LC_ALL on POSIX only; Windows "
               "converts to the ANSI code page",
    "long_paths": "Wine cannot run in a directory longer than MAX_PATH "
                  "(260), so no full path nears the 4096-byte limit",
    "folded_names": "file names that differ in letter case name different "
                    "files on POSIX",
    "posix_shell": "the library command is a POSIX shell pipeline (GNU find, "
                   "sort and xargs)",
    "players": "MPD, mpv and libcue are Linux programs: they read the "
               "Linux build's sheets",
    "code_page": "only Windows falls back to its ANSI code page and that "
                 "code page's best fit; POSIX sheets follow the locale",
    "hidden_attribute": "only Windows hides a folder by an attribute "
                        "(attrib +h); POSIX hides names that start with a dot",
    "directory_junctions": "junctions and links made by mklink are Windows' "
                           "own",
    "control_names": "Windows names cannot hold control characters",
    "sigpipe": "Windows has no SIGPIPE: a write to a pipe without a reader "
               "fails",
}
POSIX_ONLY = {"symlinks", "fifos", "modes", "rlimits", "locales", "long_paths",
              "posix_shell", "players", "control_names", "sigpipe"}

PLATFORMS = {
    "linux": {
        "sheet_eol": b"\n",
        "stdout_eol": b"\n",
        "full_path": lambda cwd, name: f"{cwd}/{name}",
        "fail_status": 255,
        # The character set of converted text and of file names.
        "encoding": "utf-8",
        "listing_order": _linux_order,
        "device": os.devnull,
        "features": POSIX_ONLY,
        "forbidden_in_names": "",
        "path_separator": "/",
    },
    "windows": {
        # The run-time's text mode ends both the sheet's and printf's lines
        # in CR LF.
        "sheet_eol": b"\r\n",
        "stdout_eol": b"\r\n",
        "full_path": _windows_path,
        "fail_status": 255,
        # Code page 1252: "é" is one byte; a character it lacks, "?".
        "encoding": "cp1252",
        "listing_order": _windows_order,
        "device": "NUL",
        "features": {"folded_names", "code_page", "hidden_attribute",
                     "directory_junctions"},
        "forbidden_in_names": '<>:"|?*\\',
        "path_separator": "\\",
    },
}

NAME = os.environ.get("VELUMIR_PLATFORM", "linux")
if NAME not in PLATFORMS:
    raise RuntimeError(f"no expectations for VELUMIR_PLATFORM={NAME!r}")
PLATFORM = PLATFORMS[NAME]


def require(feature):
    """Skip the running test (or subtest) where `feature` is missing."""
    if feature not in PLATFORM["features"]:
        raise unittest.SkipTest(f"{NAME}: {FEATURES[feature]}")


def require_name(name):
    """Skip the running test where `name` cannot be a file's name."""
    bad = sorted(set(name) & set(PLATFORM["forbidden_in_names"]))
    if bad:
        raise unittest.SkipTest(f"{NAME}: a file name cannot hold {bad}")


def shown_name(name):
    """A name as messages show it: each control character (below 0x20, and
    0x7F) a "?", so that every message is one line."""
    return "".join("?" if ord(c) < 0x20 or c == "\x7f" else c for c in name)


def shown_path(relative):
    """A "/"-separated path below a run's directory as messages show it."""
    return shown_name(relative.replace("/", PLATFORM["path_separator"]))


def text(value):
    """The bytes the tool writes for `value`: bytes stay as they are, a str
    is taken in the platform's character set, "?" for what it lacks."""
    if isinstance(value, str):
        return value.encode(PLATFORM["encoding"], "replace")
    return bytes(value)


def decode(output):
    """The text of the tool's output bytes (undecodable bytes kept)."""
    return output.decode(PLATFORM["encoding"], "surrogateescape")


def listed(names):
    """`names` in the order the platform's directory search lists them."""
    return sorted(names, key=PLATFORM["listing_order"])
