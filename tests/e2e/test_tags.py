"""Tags as the sheet shows them: APE 1.0 and 2.0, ID3v1, and the character
set that text comes out in."""
import unittest

from harness import (BINARY, EMPTY, LOCATOR, Track, ape_tag, assert_done,
                     assert_failed, assert_no_leftovers, assert_sheet, id3v1,
                     mpc, populate, run, scratch, tags)
from platforms import require


class TagTest(unittest.TestCase):
    def check(self, blocks, title, artist, album=None, env=None):
        """A single file ending in `blocks` gives this title, artist and album."""
        with scratch() as d:
            populate(d, {"a.mpc": mpc(*blocks)})
            assert_done(self, run(d, "album.cue", env=env))
            assert_sheet(self, d / "album.cue", artist, album,
                         [Track("a.mpc", title, artist)])

    def test_ape_items(self):
        track = ("Track", "1")
        cases = {
            "APE 1.0": ([ape_tag([track, ("Title", "T"), ("Artist", "A"),
                                  ("Album", "L")], version=1000)],
                        "T", "A", "L"),
            "header before the items": (
                [ape_tag([track, ("Title", "T")], header=True)], "T", None),
            "keys in any letter case": (
                [ape_tag([("TRACK", "1"), ("title", "T"), ("ARTIST", "A")])],
                "T", "A"),
            "the later of two items wins": (
                [ape_tag([track, ("Artist", "A"), ("Artist", "B")])], None, "B"),
            "binary items are passed over": (
                [ape_tag([track, ("Title", "T"), ("Title", b"\x89PNG", BINARY),
                          ("Cover Art (Front)", b"c.png\0\x89PNG", BINARY),
                          ("Artist", "A")])], "T", "A"),
            "locators and read-only items are text": (
                [ape_tag([track, ("Title", "T", LOCATOR), ("Artist", "A", 1)])],
                "T", "A"),
            "empty keys and values are passed over": (
                [ape_tag([track, ("Title", "T"), ("", "x"), ("Title", "")])],
                "T", None),
            "an empty text replaces the earlier one": (
                [ape_tag([track, ("Title", "T"), ("Title", EMPTY)])], None, None),
            "no more items than counted": (
                [ape_tag([track, ("Title", "T"), ("Artist", "A")], count=2)],
                "T", None),
            "a second text after NUL is dropped": (
                [ape_tag([track, ("Artist", b"Ann\0Bo")])], None, "Ann"),
            # APE 2.0 text that is not UTF-8 is 8-bit text, as old taggers
            # wrote it in their code page: nothing is cut short, and an
            # encoded NUL is no NUL.
            "a cut UTF-8 sequence is 8-bit text": (
                [ape_tag([track, ("Title", b"Caf\xc3")])], "CafÃ", None),
            "an encoded NUL is 8-bit text": (
                [ape_tag([track, ("Title", b"\xc0\x80x"), ("Artist", b"A\xc0\x80B")])],
                "À€x", "AÀ€B"),
            "characters beyond 16 bits kept where the set has them": (
                [ape_tag([track, ("Title", "a\U0001F3B5b\U0010FFFF")])],
                "a\U0001F3B5b\U0010FFFF", None),
        }
        for label, (blocks, *expected) in cases.items():
            with self.subTest(label):
                self.check(blocks, *expected)

    def test_ape2_text_that_is_not_utf8(self):
        # Once a value whose first bytes broke UTF-8 failed the whole album,
        # in any item, and a broken sequence later on cut the value short.
        track = ("Track", "1")
        cases = {
            "a Latin-1 title": (
                [ape_tag([track, ("Title", b"D\xe9j\xe0 vu")])], "Déjà vu", None),
            "in an item never written": (
                [ape_tag([track, ("Publisher", b"\xe9t\xe9"), ("Title", "T")])],
                "T", None),
            "a lone lead byte": (
                [ape_tag([track, ("Title", b"\xe9"), ("Artist", b"\xe9t")])],
                "é", "ét"),
            "Windows-1252 quotes": (
                [ape_tag([track, ("Title", b"Don\x92t \x93Go\x94")])],
                "Don’t “Go”", None),
        }
        for label, (blocks, *expected) in cases.items():
            with self.subTest(label):
                self.check(blocks, *expected)

    def test_id3v1(self):
        cases = {
            "trailing spaces dropped": (
                [id3v1(title=b"Song".ljust(30), artist=b" ".ljust(30),
                       album=b"Disc . ", track=1, genre=17)],
                "Song", None, "Disc ."),
            "full width fields": (
                [id3v1(title=b"T" * 30, artist=b"A" * 30, album=b"L" * 30,
                       track=1)], "T" * 30, "A" * 30, "L" * 30),
            # Text that is not UTF-8 is Latin-1 (see test_character_set).
            "Latin-1 text": (
                [id3v1(title=b"Caf\xe9", track=1)], "Café", None),
            # Read as Windows-1252, in which Windows taggers wrote them:
            # curly quotes, not invisible control characters.
            "Windows-1252 text": (
                [id3v1(title=b"Don\x92t", artist=b"\x93Q\x94 \x96 5 \x80",
                       track=1)], "Don’t", "“Q” – 5 €"),
            # A UTF-8 title longer than the field, cut in the middle of a
            # character: UTF-8 without it.
            "UTF-8 cut by a full field": (
                [id3v1(title="x" + "東" * 10, artist="Zoë " + "😀" * 7,
                       track=1)], "x" + "東" * 9, "Zoë " + "😀" * 6),
            # The APE tag a tagger left before the block is read too, and
            # its values come first; the block fills in what it lacks.
            "after an APE tag, the APE values win": (
                [tags(title="APE", artist="APE", album="APE", track="1"),
                 id3v1(title=b"ID3", track=1)], "APE", "APE", "APE"),
            "after an APE tag, filling in its gaps": (
                [tags(title="Déjà vu — a title longer than thirty", track="1"),
                 id3v1(title=b"Deja vu", artist=b"Zoe", album=b"Alb", track=1)],
                "Déjà vu — a title longer than thirty", "Zoe", "Alb"),
            "before an APE tag, only APE is read": (
                [id3v1(title=b"ID3", artist=b"ID3", album=b"ID3", track=2),
                 tags(title="APE", track="1")], "APE", None),
        }
        for label, (blocks, *expected) in cases.items():
            with self.subTest(label):
                self.check(blocks, *expected)

    def test_id3v1_track_byte(self):
        cases = [
            # The byte is unsigned: 200 is a track, just not this album's.
            (id3v1(title=b"x", track=200), "Invalid track numbers."),
            # Without the zero byte before it, it is part of the comment.
            (id3v1(title=b"x", comment=b"c" * 29 + b"\x01"),
             "Invalid or missing track numbers."),
        ]
        for block, message in cases:
            with self.subTest(message), scratch() as d:
                populate(d, {"a.mpc": mpc(block)})
                assert_failed(self, run(d, "album.cue"), [message])
                assert_no_leftovers(self, d, ["a.mpc"])

    def test_character_set(self):
        # APE 2.0 values are UTF-8. ID3v1 and APE 1.0 values are taken as
        # UTF-8 where they are well-formed UTF-8, else as Windows-1252 (on
        # Windows, the ANSI code page).
        # All come out in the platform's character set (on POSIX the
        # locale's, or UTF-8 where that is plain ASCII; on Windows the ANSI
        # code page), "?" for what it lacks. A locale of None runs with the
        # harness's default; str is text in the platform's set.
        cafe = "Café €".encode()
        utf8 = tags(title="Café € 😀", artist="東京", track="1")
        ape1 = tags(title=cafe, artist=b"Caf\xe9", track="1", version=1000)
        id3 = id3v1(title=cafe, artist=b"Caf\xe9", track=1)
        cases = [
            (utf8, None, "Café € 😀", "東京"),
            (utf8, "C", "Café € 😀".encode(), "東京".encode()),
            # UTF-8 is UTF-8 in 8-bit text too, and comes out in the
            # sheet's set like any text.
            (ape1, None, "Café €", "Café"),
            (ape1, "C", cafe, "Café".encode()),
            (id3, None, "Café €", "Café"),
            (id3, "C", cafe, "Café".encode()),
        ]
        for block, locale, title, artist in cases:
            with self.subTest(locale=locale, title=title):
                if locale is not None:
                    require("locales")
                self.check([block], title, artist,
                           env=locale and {"LC_ALL": locale})


if __name__ == "__main__":
    unittest.main()
