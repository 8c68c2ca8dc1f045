"""Names and values beyond the ANSI code page: the sheet's character set on
Windows, --utf8, and the Linux readers that play a sheet written there.

velumir.exe reaches files by their UTF-16 names. Its sheet is in the ANSI
code page (1252 here: Wine takes it from LC_ALL=C.UTF-8), byte for byte as
ever, when every FILE name fits that code page; otherwise, and with --utf8,
the whole sheet is UTF-8. Such a sheet is played from the same disk on
Linux, so every UTF-8 sheet here is read back by libcue, MPD and mpv
(readers.py). They run on this host whatever build is under test, so they
are called directly: the "players" feature stands for the platform whose
sheets test_players.py makes, and Windows is not one of them.

Cases whose expectations hold on Linux as well (under C.UTF-8 every sheet
is UTF-8) run there too; the ANSI code page and its best fit are Windows'
alone (the "code_page" feature). Paths and sheet names:
test_windows_text_names.py.
"""
import pathlib
import unittest

import player_setup
from built_locales import built_locale
from harness import (Track, assert_done, assert_no_leftovers, assert_sheet,
                     full_path, id3v1, populate, reading, run, tags)
from platforms import require
from readers import assert_reads, mpv

MPD = None      # the module's MPD, started once
TRACK = None    # the bytes of a short encoded track, untagged
SECONDS = None  # its length as mutagen reads it from the stream


def setUpModule():
    global MPD, TRACK, SECONDS
    TRACK, SECONDS, MPD = player_setup.start()


def tearDownModule():
    player_setup.stop(MPD)


def album_directory(*below):
    """A fresh directory inside MPD's music directory, or the path `below`
    made inside one."""
    return player_setup.album_directory(MPD, *below)


def ape2(number, title=None, artist=None, album=None):
    return tags(title=title, artist=artist, album=album, track=str(number))


def ape1(number, title=None, artist=None, album=None):
    return tags(1000, title=title, artist=artist, album=album,
                track=str(number))


def id3(number, title=b"", artist=b"", album=b""):
    return id3v1(title=title, artist=artist, album=album, track=number)


def album_layout(album, files):
    """Track files of the encoded track: `files` holds (name, title, artist)
    in track order, all of one `album` (APE 2.0)."""
    return {name: TRACK + ape2(n, title, artist, album)
            for n, (name, title, artist) in enumerate(files, 1)}


def encoded(value, charset):
    """A value as the sheet holds it: str in `charset`, bytes as given."""
    if not value:
        return None
    return value.encode(charset) if isinstance(value, str) else value


def check_sheet(test, sheet, charset, performer, title, tracks):
    """The sheet at `sheet` holds exactly these values (Tracks of str, or of
    bytes that are already the sheet's) in `charset`, and libcue reads them;
    a UTF-8 sheet that names files relative to itself (not by a Windows
    path, which names no Linux file) is read by MPD and mpv as well, and
    MPD decodes every file it names."""
    performer, title = (encoded(v, charset) for v in (performer, title))
    tracks = [Track(*(encoded(v, charset) for v in track)) for track in tracks]
    assert_sheet(test, sheet, performer, title, tracks)
    relative = not any(b"/" in t.file or b"\\" in t.file for t in tracks)
    if charset == "utf-8" and relative:
        # MPD (0.23) fails to scan a new directory whose parent's parent it
        # has not scanned; a scan of the album's top directory takes in
        # every directory below it.
        MPD.update(pathlib.Path(sheet).relative_to(MPD.music).parts[0])
        wanted = reading(performer, title, tracks)
        for name, reader in (("MPD", MPD), ("mpv", mpv)):
            assert_reads(test, name, reader, sheet, wanted)
        test.assertGreater(SECONDS, 0)
        assert_reads(test, "MPD decoding", MPD.durations, sheet,
                     [round(SECONDS, 3)] * len(tracks))


def album_tracks(directory, files, args):
    """The Tracks of a sheet written in `directory` with `args`, for `files`
    as (name, title, artist) in track order."""
    return [Track(full_path(directory, name) if "-f" in args else name,
                  title, artist) for name, title, artist in files]


# An album per script: its title and (file name, title, artist) per track.
SCRIPTS = {
    "Japanese": ("初恋", [("01 東京の雨.mpc", "東京の雨", "宇多田ヒカル"),
                          ("02 夜明け.mpc", "夜明け", "宇多田ヒカル")]),
    "Greek": ("Ελλάδα", [("01 Ωμέγα.mpc", "Ωμέγα", "Σωκράτης"),
                         ("02 Άλφα.mpc", "Άλφα", "Σωκράτης")]),
    "Cyrillic": ("Группа крови", [("01 Москва.mpc", "Москва", "Кино"),
                                  ("02 Звезда.mpc", "Звезда", "Кино")]),
    "Hebrew": ("ים", [("01 שלום.mpc", "שלום עולם", "עפרה חזה"),
                      ("02 ים.mpc", "ים", "עפרה חזה")]),
    "emoji": ("🌍 Tour", [("01 😀.mpc", "😀 Smile 𝄞", "Ann 🎸"),
                         ("02 🎸 Riff.mpc", "🎸 Riff", "Ann 🎸")]),
}


class ScriptTest(unittest.TestCase):
    def test_albums_named_beyond_the_code_page(self):
        # No code page holds all of these names: the sheet is UTF-8 with
        # --utf8 or without, wherever the options stand.
        for script, (album, files) in SCRIPTS.items():
            for args in (["album.cue"], ["--utf8", "album.cue"],
                         ["-f", "album.cue"], ["album.cue", "-f", "--utf8"]):
                with self.subTest(script=script, args=args):
                    d = album_directory()
                    layout = album_layout(album, files)
                    populate(d, layout)
                    assert_done(self, run(d, *args))
                    check_sheet(self, d / "album.cue", "utf-8", files[0][2],
                                album, album_tracks(d, files, args))
                    assert_no_leftovers(self, d, [*layout, "album.cue"])

    def test_utf8_applies_to_every_sheet_of_the_run(self):
        # The names fit the code page, the values do not.
        album = SCRIPTS["Greek"][0]
        d = album_directory()
        layout = {"01 Café.mpc": TRACK + ape2(1, "Ωμέγα", "Zoë", album)}
        populate(d, layout)
        assert_done(self, run(d, "a.cue", "--utf8", "b.cue"), names=2)
        for sheet in ("a.cue", "b.cue"):
            with self.subTest(sheet):
                check_sheet(self, d / sheet, "utf-8", "Zoë", album,
                            [Track("01 Café.mpc", "Ωμέγα", "Zoë")])
        assert_no_leftovers(self, d, [*layout, "a.cue", "b.cue"])


# Albums on Windows: a label, the directory's name, the arguments, the
# files as (name, tag blocks) in track order, the sheet's character set and
# the disc performer, disc title and (title, performer) per track that it
# holds. Names are written in that character set, as are values given as
# str (no character may be missing: a "?" must be asked for in bytes).
CP1252 = "cp1252"
UTF8 = "utf-8"
CHARSET_CASES = [
    ("values in the code page", "album", ["a.cue"],
     [("01 Café.mpc", ape2(1, "Déjà vu", "Zoë", "Été")),
      ("02 Naïve.mpc", ape2(2, "5 €", "Zoë", "Été"))],
     CP1252, "Zoë", "Été", [("Déjà vu", "Zoë"), ("5 €", "Zoë")]),
    ("best fit for values beyond it", "album", ["a.cue"],
     [("01 Tokyo.mpc", ape2(1, "Tōkyō", "Ωμέγα", "東京"))],
     CP1252, b"O\xb5??a", b"??", [(b"Tokyo", b"O\xb5??a")]),
    # 8-bit text in the code page comes back to the same bytes; UTF-8 is
    # UTF-8 there too, read once for every sheet it goes into.
    ("8-bit values in the code page", "album", ["a.cue"],
     [("01 a.mpc", id3(1, b"Caf\xe9", b"Zo\xc3\xab", b"\x93Q\x94")),
      ("02 b.mpc", ape1(2, b"D\xe9j\xe0", b"Zo\xc3\xab", b"\x93Q\x94"))],
     CP1252, b"Zo\xeb", b"\x93Q\x94",
     [(b"Caf\xe9", b"Zo\xeb"), (b"D\xe9j\xe0", b"Zo\xeb")]),
    ("full paths in the code page", "Mes albums à moi", ["-f", "a.cue"],
     [("01 Un.mpc", ape2(1, "Café", "Zoë"))],
     CP1252, "Zoë", None, [("Café", "Zoë")]),
    ("plain names in a directory beyond it", "東京", ["a.cue"],
     [("01 Un.mpc", ape2(1, "Café", "Zoë"))],
     CP1252, "Zoë", None, [("Café", "Zoë")]),
    ("full paths beyond it", "東京", ["-f", "a.cue"],
     [("01 Un.mpc", ape2(1, "Café", "Zoë"))],
     UTF8, "Zoë", None, [("Café", "Zoë")]),
    ("--utf8 with names in the code page", "album", ["a.cue", "--utf8"],
     [("01 Tokyo.mpc", ape2(1, "Tōkyō", "Ωμέγα", "東京")),
      ("02 Café.mpc", ape2(2, "Déjà vu 😀", "Ωμέγα", "東京"))],
     UTF8, "Ωμέγα", "東京", [("Tōkyō", "Ωμέγα"), ("Déjà vu 😀", "Ωμέγα")]),
]
# 8-bit values in a UTF-8 sheet: well-formed UTF-8 is kept, other text is
# taken in the code page (0x93 and 0x94 are its curly quotes, 0x80 its
# euro sign), whatever makes the sheet UTF-8.
for label, name, args in (("--utf8", "02 b.mpc", ["--utf8", "a.cue"]),
                          ("a name beyond it", "02 Ωμέγα.mpc", ["a.cue"])):
    CHARSET_CASES.append(
        (f"8-bit values in a UTF-8 sheet: {label}", "album", args,
         [("01 a.mpc",
           id3(1, b"\x93Caf\xe9\x94", b"Zo\xc3\xab", b"D\xe9j\xe0")),
          (name, ape1(2, b"\x80 5", b"Zo\xc3\xab", b"D\xe9j\xe0"))],
         UTF8, "Zoë", "Déjà", [("“Café”", "Zoë"), ("€ 5", "Zoë")]))


class CodePageTest(unittest.TestCase):
    def setUp(self):
        require("code_page")

    def test_the_sheet_character_set(self):
        for (label, directory, args, files, charset, performer, title,
             values) in CHARSET_CASES:
            with self.subTest(label):
                d = album_directory(directory)
                layout = {name: TRACK + blocks for name, blocks in files}
                populate(d, layout)
                assert_done(self, run(d, *args))
                tracks = [(name, *value)
                          for (name, _), value in zip(files, values)]
                check_sheet(self, d / "a.cue", charset, performer, title,
                            album_tracks(d, tracks, args))
                assert_no_leftovers(self, d, [*layout, "a.cue"])


class ShiftJisTest(unittest.TestCase):
    def test_libcue_and_a_second_byte_of_0x5c(self):
        # In code page 932 (Wine's for a Japanese locale) "ソ" is 83 5C: at
        # the end of a value libcue takes the 5C for an escape of the quote
        # and refuses the sheet (readers.LIMITS); in UTF-8 no byte of it is
        # 5C, and every reader takes it (docs/players.md).
        require("code_page")
        japanese = built_locale(self, "ja_JP", "UTF-8")
        files = [("01.mpc", "表ソ", "能"), ("02.mpc", "ソ", "能")]
        for args, charset in ((["a.cue"], "cp932"),
                              (["--utf8", "a.cue"], UTF8)):
            with self.subTest(args=args):
                d = album_directory()
                populate(d, album_layout("ソ", files))
                assert_done(self, run(d, *args, env=japanese))
                sheet = (d / "a.cue").read_bytes()
                self.assertEqual(b'\x83\x5c"' in sheet, charset == "cp932")
                check_sheet(self, d / "a.cue", charset, "能", "ソ",
                            album_tracks(d, files, args))


if __name__ == "__main__":
    unittest.main()
