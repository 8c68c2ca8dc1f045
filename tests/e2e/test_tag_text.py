"""Tag text as it was tagged. The sheet's values are decided on the text as
read (Unicode, each tag decoded by its own rule), before any conversion to
the sheet's character set: the disc's performer, the album artist and the
genre, date and comment the tracks share. APE 2.0 text that is not UTF-8 is
read as 8-bit text, 8-bit text as Windows-1252 where the system has no set
of its own, and a UTF-8 title that a full ID3v1 field cut keeps what came
before the cut. Where the Windows ANSI code page is UTF-8, sheets and
messages are UTF-8 in every respect. Every message is one line, whatever a
name holds.

Each case runs where its fault showed: Linux in an ISO-8859-1 locale built
by localedef; Windows (Wine) in code page 1252, Wine's for LC_ALL=C.UTF-8,
and in code page 65001, Wine's for a locale of a language that has no ANSI
code page (hi_IN.UTF-8, built by localedef: Wine maps file names through
the Unix locale's set).
"""
import unittest

from built_locales import built_locale, latin1_locale
from harness import (EOL, FAIL, assert_done, assert_failed, ape_tag,
                     full_path, id3v1, mpc, populate, run, scratch,
                     track_file)
from platforms import decode, require

LATIN1, CP1252, CP65001 = "ISO-8859-1 locale", "code page 1252", "code page 65001"


def environment(test, system):
    """What a run adds to the environment to stand on `system`; skips the
    test where the platform under test is not that system."""
    if system == LATIN1:
        require("locales")
        return latin1_locale(test)
    require("code_page")
    return built_locale(test, "hi_IN", "UTF-8") if system == CP65001 else {}


def ape(number, *items, version=2000):
    """A track file whose APE tag holds its number and `items`."""
    return mpc(ape_tag([("Track", str(number)), *items], version=version))


def id3(number, **fields):
    return mpc(id3v1(track=number, **fields))


def sheet(disc, tracks):
    """A sheet's bytes: the disc's lines, then per track its file's name and
    the lines between its TRACK and INDEX lines."""
    lines = list(disc)
    for number, (name, *values) in enumerate(tracks, 1):
        lines += [b'FILE "%s" WAVE' % name, b"  TRACK %02d AUDIO" % number,
                  *values, b"    INDEX 01 00:00:00"]
    return b"".join(line + EOL for line in lines)


def titled(*titles, performer=None):
    """Tracks "1.mpc", "2.mpc"... of these titles, each by `performer`."""
    return [(b"%d.mpc" % n, b'    TITLE "%s"' % title,
             *([b'    PERFORMER "%s"' % performer] if performer else []))
            for n, title in enumerate(titles, 1)]


def performed(*performers, extra=()):
    """Tracks "1.mpc", "2.mpc"... by these performers, untitled; `extra`
    holds each track's lines after its PERFORMER."""
    extra = extra or [()] * len(performers)
    return [(b"%d.mpc" % n, b'    PERFORMER "%s"' % who, *more)
            for n, (who, more) in enumerate(zip(performers, extra), 1)]


ANN = ("Artist", "Ann")
# A UTF-8 artist longer than an ID3v1 field: 29 bytes and the first of a
# fourth smiley's four.
CUT = "Zoë " + "😀" * 7

# (label, system, files, arguments, the sheet's bytes)
SHEETS = [
    # Different as tagged, alike in the sheet's set: kept apart.
    ("artists beyond the set", LATIN1,
     {"1.mpc": ape(1, ("Artist", "日本")), "2.mpc": ape(2, ("Artist", "中国"))},
     [], sheet([b'PERFORMER "Various Artists"'], performed(b"??", b"??"))),
    ("artists alike only by the best fit", CP1252,
     {"1.mpc": ape(1, ("Artist", "Tōkyō")), "2.mpc": ape(2, ("Artist", "Tokyo"))},
     [], sheet([b'PERFORMER "Various Artists"'], performed(b"Tokyo", b"Tokyo"))),
    *[(f"--extended: album artists beyond the set, {system}", system,
       {"1.mpc": ape(1, ANN, ("Album Artist", "Ωμέγα")),
        "2.mpc": ape(2, ANN, ("Album Artist", "Ωμέγη"))},
       ["--extended"], sheet([b'PERFORMER "Ann"'], performed(b"Ann", b"Ann")))
      for system in (LATIN1, CP1252)],
    *[(f"--extended: genres beyond the set, {system}", system,
       {"1.mpc": ape(1, ANN, ("Genre", "日本")),
        "2.mpc": ape(2, ANN, ("Genre", "中国"))},
       ["--extended"], sheet([b'PERFORMER "Ann"'], performed(
           b"Ann", b"Ann", extra=[[b'    REM GENRE "??"']] * 2)))
      for system in (LATIN1, CP1252)],
    # Alike as tagged: one, as ever.
    ("--extended: values alike as tagged", LATIN1,
     {"1.mpc": ape(1, ANN, ("Album Artist", "Ωμέγα"), ("Genre", "日本")),
      "2.mpc": ape(2, ANN, ("Album Artist", "Ωμέγα"), ("Genre", "日本"))},
     ["--extended"], sheet([b'REM GENRE "??"', b'PERFORMER "?????"'],
                           performed(b"Ann", b"Ann"))),
    # APE 2.0 text in a code page: read as 8-bit text, whatever the item.
    *[(f"APE 2.0 text that is not UTF-8, {system}", system,
       {"1.mpc": ape(1, ("Title", b"D\xe9j\xe0 vu")),
        "2.mpc": ape(2, ("Publisher", b"\xe9t\xe9"), ("Title", "T"))},
       [], sheet([], titled(b"D\xe9j\xe0 vu", b"T")))
      for system in (LATIN1, CP1252)],
    # 8-bit text in the system's own 8-bit set: the bytes of the sheet.
    *[(f"8-bit text in the system's set, {system}", system,
       {"1.mpc": id3(1, title=b"Don\x92t \x93Q\x94"),
        "2.mpc": ape(2, ("Title", b"\x80 5"), version=1000)},
       [], sheet([], titled(b"Don\x92t \x93Q\x94", b"\x80 5")))
      for system in (LATIN1, CP1252)],
    *[(f"UTF-8 cut by a full ID3v1 field, {system}", system,
       {"1.mpc": id3(1, artist=CUT)},
       [], sheet([b'PERFORMER "Zo\xeb ??????"'], performed(b"Zo\xeb ??????")))
      for system in (LATIN1, CP1252)],
    # The UTF-8 code page: every character kept, 8-bit text converted.
    ("beyond 16 bits", CP65001,
     {"1.mpc": ape(1, ("Title", "Smile 😀 𠀋"), ("Artist", "Tōkyō")),
      "2.mpc": ape(2, ("Title", "Ωμέγα"), ("Artist", "Tokyo"))},
     [], sheet([b'PERFORMER "Various Artists"'], [
         (b"1.mpc", b'    TITLE "%s"' % "Smile 😀 𠀋".encode(),
          b'    PERFORMER "%s"' % "Tōkyō".encode()),
         (b"2.mpc", b'    TITLE "%s"' % "Ωμέγα".encode(),
          b'    PERFORMER "Tokyo"')])),
    ("8-bit text", CP65001,
     {"1.mpc": id3(1, title=b"Caf\xe9", artist="Zoë"),
      "2.mpc": ape(2, ("Title", b"Don\x92t"), ("Artist", b"Zo\xeb"),
                   version=1000),
      "3.mpc": ape(3, ("Title", b"D\xe9j\xe0 vu"), ("Artist", "Zoë")),
      "4.mpc": id3(4, title="x", artist=CUT)},
     [], sheet([b'PERFORMER "Various Artists"'], [
         (b"%d.mpc" % n, b'    TITLE "%s"' % title.encode(),
          b'    PERFORMER "%s"' % artist.encode())
         for n, (title, artist) in enumerate(
             [("Café", "Zoë"), ("Don’t", "Zoë"), ("Déjà vu", "Zoë"),
              ("x", "Zoë " + "😀" * 6)], 1)])),
]


class TagTextTest(unittest.TestCase):
    def test_sheets(self):
        for label, system, files, args, expected in SHEETS:
            with self.subTest(label), scratch() as d:
                env = environment(self, system)
                populate(d, files)
                assert_done(self, run(d, *args, "album.cue", env=env))
                self.assertEqual((d / "album.cue").read_bytes(), expected)

    def test_names_in_the_utf8_code_page(self):
        # Every name fits it: FILE lines and messages in UTF-8, no "?".
        env = environment(self, CP65001)
        names = ["01 日本.mpc", "02 😀.mpc"]
        for args in (["album.cue"], ["-f", "album.cue"]):
            with self.subTest(args=args), scratch() as d:
                populate(d, {name: ape(n, ("Title", "T"))
                             for n, name in enumerate(names, 1)})
                assert_done(self, run(d, *args, env=env))
                files = [full_path(d, name) if "-f" in args else name
                         for name in names]
                self.assertEqual((d / "album.cue").read_bytes(), sheet(
                    [], [(f.encode(), b'    TITLE "T"') for f in files]))
        with scratch() as d:
            populate(d, {"01 日本.mpc": ape(1, ANN), "03 😀.mpc": b""})
            assert_failed(self, run(d, "album.cue", env=env), [decode(
                "Failed to read tags from '03 😀.mpc'".encode())])


# (label, files, arguments, exit status, the messages); names that hold a
# control character, which Windows names cannot.
MESSAGES = [
    ("a line break in a file's name", {"01 a\nb.mpc": b""}, ["album.cue"],
     FAIL, ["Failed to read tags from '01 a?b.mpc'"]),
    ("other control characters", {"01\tx\x1b[2J\x7f.mpc": b""},
     ["album.cue"], FAIL, ["Failed to read tags from '01?x?[2J?.mpc'"]),
    ("a line break in the sheet's name", {"1.mpc": track_file(track="1")},
     ["new\ndir/a.cue"], FAIL, ["Failed to create 'new?dir/a.cue'"]),
    # A folder whose name would print a line of its own making.
    ("a folder forging a line", {"x\n.: Done.\ny/1.mpc": track_file(
        track="1")}, ["--recursive", "album.cue"], 0, ["x?.: Done.?y: Done."]),
]


class OneLineMessageTest(unittest.TestCase):
    def test_names_with_control_characters(self):
        require("control_names")
        for label, files, args, status, lines in MESSAGES:
            with self.subTest(label), scratch() as d:
                populate(d, files)
                result = run(d, *args)
                self.assertEqual((result.status, result.lines), (status, lines))


if __name__ == "__main__":
    unittest.main()
