"""ID3v1 and APE 1.0 text, and APE 2.0 text that is not UTF-8, in the
sheet's character set, read back by libcue, MPD and mpv.

Such text states no character set. Text that is well-formed UTF-8 is taken
as UTF-8; other text as Windows-1252 (Latin-1 as web browsers read it), or,
in a locale of an 8-bit set (ISO-8859-1, KOI8-R), as that set. Either is
converted to the sheet's set, "?" for each character it lacks. The albums,
locales and checks are those of test_charsets.py.
"""
import os
import subprocess
import unittest

import test_charsets as charsets
import test_players as players
from harness import assert_done, id3v1
from test_charsets import APE1, APE2, ID3V1, LOCALES, OPTIONS, UTF8, album

# Thirty letters, all in Latin-1: the whole of an ID3v1 field, and more
# than that in UTF-8.
FULL_FIELD = "Ça été déjà là, à Noël: ô joie"
PRIVET = "Привет, мир"


def setUpModule():
    charsets.setUpModule()


class EightBitTextTest(unittest.TestCase):
    def test_in_each_locale(self):
        # Titles as bytes are not UTF-8 and stand for what those bytes are
        # in the locale's 8-bit set (Latin-1 where it has none).
        songs = album(
            (ID3V1, b"Caf\xe9 na\xefve"),
            (ID3V1, "Café € naïve"),
            (ID3V1, FULL_FIELD.encode("latin-1")),
            (APE1, b"Na\xefve Stra\xdfe"),
            (APE1, "Zoë 東京 😀"),
            # A UTF-8 sequence in text that is not UTF-8 as a whole: each
            # of its bytes is a letter of its own.
            (APE1, b"Caf\xc3\xa9 \xe0 la carte"),
            (ID3V1, PRIVET.encode("koi8-r")),
            # Windows-1252's quotes where the locale has no 8-bit set.
            (ID3V1, b"Don\x92t \x93Go\x94 \x96 5 \x80"),
            # APE 2.0 in a code page, as old taggers wrote it.
            (APE2, b"D\xe9j\xe0 vu \xe0 l'h\xf4tel"),
            artist=b"Zo\xeb \xc5ngstr\xf6m", title=b"D\xe9j\xe0 vu")
        self.assertEqual(len(songs[2].title), 30)
        for name, locale in LOCALES.items():
            for options in OPTIONS:
                with self.subTest(locale=name, options=options):
                    charsets.check_album(self, songs, locale, options)

    def test_text_of_the_locales_8bit_set(self):
        # The same KOI8-R bytes are Cyrillic in a KOI8-R locale and Latin-1
        # letters elsewhere; UTF-8 text is UTF-8 in every locale.
        cases = [
            ("KOI8-R", PRIVET.encode("koi8-r"), PRIVET),
            ("KOI8-R", PRIVET, PRIVET),
            ("KOI8-R", b"Caf\xe9", "CafИ"),
            ("ISO-8859-1", PRIVET.encode("koi8-r"), "ðÒÉ×ÅÔ, ÍÉÒ"),
            ("C.UTF-8", PRIVET.encode("koi8-r"), "ðÒÉ×ÅÔ, ÍÉÒ"),
            ("C", PRIVET.encode("koi8-r"), "ðÒÉ×ÅÔ, ÍÉÒ"),
        ]
        for name, tagged, meant in cases:
            for kind in (ID3V1, APE1):
                with self.subTest(locale=name, kind=kind, tagged=tagged):
                    songs = album((kind, tagged), artist="Ann", title="Al")
                    directory = charsets.write_album(songs)
                    assert_done(self, LOCALES[name].run(directory, UTF8,
                                                        "album.cue"))
                    players.check_sheet(
                        self, directory / "album.cue", "Ann", "Al",
                        [players.File("01.mpc", 1, meant, "Ann")])

    def test_utf8_cut_by_a_full_id3v1_field(self):
        # A UTF-8 text longer than the field, cut in a character: UTF-8
        # without that character, in every locale. Latin-1 text whose one
        # accented letter ends the field keeps it.
        cut = "Zoë " + "😀" * 7
        latin = b"Il joue ce soir, au petit caf\xe9"
        self.assertEqual((len(cut.encode()), len(latin)), (33, 30))
        for name in ("C.UTF-8", "ISO-8859-1", "KOI8-R"):
            for options in OPTIONS:
                with self.subTest(locale=name, options=options):
                    songs = album((ID3V1, "Ann"), artist=cut, title="Al")
                    directory = charsets.write_album(songs)
                    (directory / "02.mpc").write_bytes(
                        players.TRACK + id3v1(title=latin, artist=cut,
                                              track=2))
                    locale = LOCALES[name]
                    assert_done(self, locale.run(directory, *options,
                                                 "album.cue"))
                    charset = "utf-8" if options else locale.sheet
                    kept = ("Zoë " + "😀" * 6).encode(charset, "replace")
                    meant = charsets.eight_bit(latin, locale.legacy)
                    # What uchardet makes of so short a sheet in another
                    # set is a guess of its own (readers.LIMITS).
                    players.check_sheet(
                        self, directory / "album.cue", kept, b"Al",
                        [players.File("01.mpc", 1, b"Ann", kept),
                         players.File("02.mpc", 2,
                                      meant.encode(charset, "replace"),
                                      kept)],
                        players=("MPD", "mpv") if options else ("MPD",))

    def test_id3v1_written_through_taglibs_generic_interface(self):
        # Taggers that handle every format alike write the ID3v1 block of
        # a file that has no APE tag, in Latin-1: MPD showed "D?j? vu" of
        # a UTF-8 sheet that held those bytes.
        tagger = os.environ.get("VELUMIR_TAGLIB_TAGGER")
        if not tagger:
            self.skipTest("TagLib (pkg-config taglib) was not found at "
                          "configure time, so there is no tagger")
        artist = "Zoë Ångström"
        files = [players.File("1.mpc", 1, "Déjà vu", artist, "Alb"),
                 players.File("2.mpc", 2, FULL_FIELD, artist, "Alb")]
        for name in ("C.UTF-8", "no locale (env -i)"):
            with self.subTest(locale=name):
                directory = players.album_directory()
                for file in files:
                    path = directory / file.name
                    path.write_bytes(players.TRACK + id3v1(
                        title=b"Deja vu", artist=b"Zoe", album=b"Alb",
                        track=file.track))
                    subprocess.run([tagger, "--generic", path, file.title,
                                    artist], check=True)
                    data = path.read_bytes()
                    self.assertNotIn(b"APETAGEX", data)
                    self.assertEqual(data[-128:-65], b"TAG" + b"".join(
                        text.encode("latin-1").ljust(30, b"\0")
                        for text in (file.title, artist)))
                assert_done(self, LOCALES[name].run(directory, "album.cue"))
                players.check_sheet(self, directory / "album.cue", artist,
                                    "Alb", files)


if __name__ == "__main__":
    unittest.main()
