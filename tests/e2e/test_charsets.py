"""The character set of a sheet, read back by libcue, MPD and mpv.

On Linux a sheet is in the locale's character set, or in UTF-8 where that
set is plain ASCII (the C and POSIX locales, no locale at all, a locale that
is not installed), and always with --utf8. Text that the set can hold comes
out as it did before; FILE lines hold the files' names byte for byte,
whatever the set. ID3v1 and APE 1.0 text: test_charsets_8bit.py.

Albums are made as in test_players.py: mpcenc's track with tags at its end,
in the music directory of the module's MPD. The locales of 8-bit sets are
the test run's built locales (built_locales.py), reached through LOCPATH.
"""
import collections
import os
import subprocess
import unittest

import test_players as players
from built_locales import locale_directory
from harness import (BIN, TIMEOUT, WRAPPER, Result, assert_done, full_path,
                     id3v1, run, tags)
from platforms import require

ID3V1, APE1, APE2 = "ID3v1", "APE 1.0", "APE 2.0"
UTF8 = "--utf8"
OPTIONS = ((), (UTF8,))
ASCII = "ANSI_X3.4-1968"  # what glibc calls plain ASCII


class Locale(collections.namedtuple("Locale", "env charmap sheet legacy")):
    """Where a run starts: what it adds to the tests' environment (None:
    no environment at all, as `env -i` starts it), the set `locale charmap`
    names there, the Python codec of the sheet's set without --utf8, and
    that of 8-bit text that is not UTF-8 (eight_bit)."""

    def run(self, directory, *args):
        if self.env is not None:
            return run(directory, *args, env=self.env)
        # harness.run keeps the tests' own environment: start it bare here.
        proc = subprocess.run(
            ["env", "-i", *WRAPPER, BIN, *args], cwd=directory,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, timeout=TIMEOUT)
        return Result(proc.returncode, proc.stdout.decode().splitlines(),
                      proc.stderr)

    def charmap_found(self):
        if self.env is None:
            command, env = ["env", "-i", "locale", "charmap"], None
        else:
            # As harness.run starts the tool.
            command = ["locale", "charmap"]
            env = {**os.environ, "LC_ALL": "C.UTF-8", **self.env}
        return subprocess.run(command, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True,
                              check=True).stdout.strip()


# 8-bit text where the locale has no 8-bit set of its own: Windows-1252, its
# five undefined bytes as Latin-1 has them.
WINDOWS_1252 = "windows-1252"


def eight_bit(data, codec):
    """The text of 8-bit `data` read with `codec` (or WINDOWS_1252)."""
    if codec != WINDOWS_1252:
        return data.decode(codec)
    return "".join(bytes([b]).decode("cp1252", "ignore") or chr(b)
                   for b in data)


LOCALES = {}  # name -> Locale, made by setUpModule


def setUpModule():
    require("locales")
    built = locale_directory()
    LOCALES.update({
        "C.UTF-8": Locale({"LC_ALL": "C.UTF-8"}, "UTF-8", "utf-8", WINDOWS_1252),
        "C": Locale({"LC_ALL": "C"}, ASCII, "utf-8", WINDOWS_1252),
        "POSIX": Locale({"LC_ALL": "POSIX"}, ASCII, "utf-8", WINDOWS_1252),
        "no locale (env -i)": Locale(None, ASCII, "utf-8", WINDOWS_1252),
        "LC_ALL not installed": Locale({"LC_ALL": "fr_XX.ISO-8859-1"},
                                       ASCII, "utf-8", WINDOWS_1252),
        # An empty LC_ALL or LC_CTYPE is passed over: LANG decides.
        "LANG not installed": Locale({"LC_ALL": "", "LC_CTYPE": "",
                                      "LANG": "de_XX.UTF-8"},
                                     ASCII, "utf-8", WINDOWS_1252),
        "ISO-8859-1": Locale({"LC_ALL": "en_US.ISO-8859-1", "LOCPATH": built},
                             "ISO-8859-1", "latin-1", "latin-1"),
        "KOI8-R": Locale({"LC_ALL": "ru_RU.KOI8-R", "LOCPATH": built},
                         "KOI8-R", "koi8-r", "koi8-r"),
    })
    for name, locale in LOCALES.items():
        if locale.charmap_found() != locale.charmap:
            raise AssertionError(
                f"the locale {name} ({locale.env}) is {locale.charmap_found()}"
                f", not {locale.charmap}: is it installed, or could localedef "
                "(Debian package locales) not build it?")
    unittest.addModuleCleanup(players.tearDownModule)
    players.setUpModule()


# --- albums -------------------------------------------------------------------

def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


class Song(collections.namedtuple("Song", "name kind title artist album")):
    """One track file: its name (str, or bytes for a name that is not
    UTF-8), the kind of its tag, and the tag's texts. A str is tagged in
    UTF-8; bytes are 8-bit text that is not UTF-8, whatever they mean in the
    locale's 8-bit set (in APE 2.0, text an old tagger wrote in its code
    page)."""

    def block(self, number):
        texts = dict(title=self.title, artist=self.artist, album=self.album)
        for text in texts.values():
            if isinstance(text, bytes) and is_utf8(text):
                raise AssertionError(f"{text!r}: give UTF-8 text as str")
        if self.kind == ID3V1:
            return id3v1(track=number, **texts)
        return tags(version=1000 if self.kind == APE1 else 2000,
                    track=str(number), **texts)


def album(*titles, kind=APE2, artist="Zoë Ångström", title="Été à Tōkyō"):
    """Songs "01.mpc", "02.mpc"... of the given titles, by one artist, of
    one album; a title may be a (kind, text) pair."""
    return [Song(f"{n:02}.mpc", *(t if isinstance(t, tuple) else (kind, t)),
                 artist, title) for n, t in enumerate(titles, 1)]


def write_album(songs):
    """A fresh directory in MPD's music directory, holding the songs."""
    directory = players.album_directory()
    for number, song in enumerate(songs, 1):
        path = directory / os.fsdecode(song.name)
        path.write_bytes(players.TRACK + song.block(number))
    return directory


def check_sheet(test, sheet, songs, locale, charset, full=False):
    """The sheet at `sheet` holds the songs' texts in `charset` (a Python
    codec), "?" for each character it lacks, and the files' names as they
    are; libcue, MPD and mpv read it so, but for their limits."""
    def shown(text):
        if isinstance(text, bytes):
            text = eight_bit(text, locale.legacy)
        return text.encode(charset, "replace")

    def named(song):
        name = os.fsdecode(song.name)
        return os.fsencode(full_path(sheet.parent, name) if full else name)

    artists = {shown(song.artist) for song in songs}
    performer = artists.pop() if len(artists) == 1 else "Various Artists"
    files = [players.File(named(song), number, shown(song.title),
                          shown(song.artist))
             for number, song in enumerate(songs, 1)]
    players.check_sheet(test, sheet, performer, shown(songs[0].album), files)
    return sheet.read_bytes()


def check_album(test, songs, locale, options):
    """Writes the album's sheet in `locale` with `options`, and checks it:
    UTF-8 with --utf8, else in the locale's sheet set. Returns its bytes."""
    directory = write_album(songs)
    assert_done(test, locale.run(directory, *options, "album.cue"))
    charset = "utf-8" if UTF8 in options else locale.sheet
    return check_sheet(test, directory / "album.cue", songs, locale, charset,
                       full="-f" in options)


class SheetCharsetTest(unittest.TestCase):
    def test_ape2_text_in_each_locale(self):
        # Latin letters, CJK, an emoji beyond 16 bits, Greek. Sheets of the
        # 8-bit locales keep what their set has and hold one "?" for each
        # other character; all others are UTF-8.
        songs = album("Café 東京 😀", "Ωμέγα", "Plain")
        for name, locale in LOCALES.items():
            for options in OPTIONS:
                with self.subTest(locale=name, options=options):
                    check_album(self, songs, locale, options)

    def test_file_names_keep_their_bytes(self):
        # Whatever the set of the values around them, even a name that is
        # not UTF-8 or one that the set cannot hold. mpv guesses the set of a sheet that is not UTF-8 from the whole
        # of it (uchardet) and converts all of it, FILE names included
        # (readers.LIMITS): with ASCII values around the name that is not
        # UTF-8 it guesses a Latin set, with UTF-8 values UTF-8.
        names = {
            "UTF-8 names": (["01 Café.mpc", "02 東京.mpc"], "Café", "Zoë"),
            "a Latin-1 name": ([b"01 Caf\xe9.mpc", "02 b.mpc"], "Café", "Zoë"),
            "a Latin-1 name, ASCII": ([b"01 Caf\xe9.mpc", "02 b.mpc"], "Song", "Ann"),
        }
        runs = [("C.UTF-8", ()), ("C", ()), ("ISO-8859-1", ()),
                ("ISO-8859-1", (UTF8,)), ("ISO-8859-1", ("-f", UTF8)),
                ("KOI8-R", ("-f",))]
        for label, (files, title, artist) in names.items():
            songs = [Song(file, APE2, f"{title} {n}", artist, title)
                     for n, file in enumerate(files, 1)]
            for name, options in runs:
                with self.subTest(label, locale=name, options=options):
                    check_album(self, songs, LOCALES[name], options)

    def test_text_that_the_set_holds_is_unchanged(self):
        # What the sheet's set can hold comes out as the tags hold it, as it
        # did before: the sheets of a group are alike, byte for byte.
        everywhere = [(name, options) for name in LOCALES for options in OPTIONS]
        groups = {
            "ASCII": (album("One", (ID3V1, "Two"), (APE1, "Three"),
                            artist="Ann", title="Album"), everywhere),
            "UTF-8": (album("Café 東京 😀", (ID3V1, "Déjà vu"),
                            (APE1, "Zoë 😀"), artist="Ann",
                            title="Été à Tōkyō"),
                      [("C.UTF-8", ()), ("C.UTF-8", (UTF8,))]),
            "Latin-1": (album("Déjà vu", (ID3V1, b"Caf\xe9"),
                              (APE1, b"Na\xefve"), artist="Ann",
                              title="Été"), [("ISO-8859-1", ())]),
        }
        for label, (songs, runs) in groups.items():
            with self.subTest(label):
                sheets = {}
                for name, options in runs:
                    with self.subTest(locale=name, options=options):
                        sheets[name, options] = check_album(
                            self, songs, LOCALES[name], options)
                self.assertLessEqual(len(set(sheets.values())), 1, sheets)

    def test_utf8_option(self):
        # Anywhere among the arguments, for every sheet of the run; only
        # that word: other spellings are sheets' names. (mpv takes these
        # Latin-1 sheets for Windows-1252, as readers.LIMITS says; it
        # guesses other sets for some short Latin-1 texts.)
        songs = album("Café 東京 😀", (ID3V1, b"Na\xefve"))
        locale = LOCALES["ISO-8859-1"]
        cases = [
            (("one.cue", UTF8, "-f", "two.cue"), ["one.cue", "two.cue"],
             "utf-8"),
            ((UTF8, "one.cue"), ["one.cue"], "utf-8"),
            (("one.cue", UTF8, UTF8), ["one.cue"], "utf-8"),
            # After "--", words like the option are names.
            (("--", "--UTF8", "--utf-8", "./--utf8"), ["--UTF8", "--utf-8", "--utf8"],
             "latin-1"),
        ]
        for args, sheets, charset in cases:
            with self.subTest(args=args):
                directory = write_album(songs)
                assert_done(self, locale.run(directory, *args), len(sheets))
                for sheet in sheets:
                    # MPD takes a file for a sheet by its extension.
                    path = directory / sheet
                    if path.suffix != ".cue":
                        path = path.rename(path.with_name(sheet + ".cue"))
                    check_sheet(self, path, songs, locale, charset,
                                full="-f" in args)


if __name__ == "__main__":
    unittest.main()
