"""The sheet's lines: disc fields, track blocks and their order."""
import unittest

from harness import (EMPTY, EOL, Track, assert_done, assert_no_leftovers,
                     assert_sheet, populate, run, scratch, track_file)
from readers import libcue


class SheetTest(unittest.TestCase):
    def write(self, layout, expected_performer, expected_title, tracks):
        """Run on `layout` and compare the sheet with the expectation."""
        with scratch() as d:
            populate(d, layout)
            assert_done(self, run(d, "album.cue"))
            assert_sheet(self, d / "album.cue", expected_performer,
                         expected_title, tracks)
            assert_no_leftovers(self, d, [*layout, "album.cue"])

    def test_two_artists_give_the_documented_sheet(self):
        layout = {
            "01 Intro.mpc": track_file(title="Intro", artist="Ann",
                                       album="Road Songs", track="1"),
            "02 Outro.mpc": track_file(title="Outro", artist="Bo", track="2"),
        }
        expected = EOL.join([
            b'PERFORMER "Various Artists"',
            b'TITLE "Road Songs"',
            b'FILE "01 Intro.mpc" WAVE',
            b"  TRACK 01 AUDIO",
            b'    TITLE "Intro"',
            b'    PERFORMER "Ann"',
            b"    INDEX 01 00:00:00",
            b'FILE "02 Outro.mpc" WAVE',
            b"  TRACK 02 AUDIO",
            b'    TITLE "Outro"',
            b'    PERFORMER "Bo"',
            b"    INDEX 01 00:00:00",
        ]) + EOL
        with scratch() as d:
            populate(d, layout)
            assert_done(self, run(d, "road.cue"))
            self.assertEqual((d / "road.cue").read_bytes(), expected)
            self.assertEqual(libcue(d / "road.cue"),
                             (2, b"Various Artists", b"Road Songs",
                              [(b"Ann", b"Intro"), (b"Bo", b"Outro")]))

    def test_empty_or_missing_texts_write_no_line(self):
        cases = {
            "nothing but tracks": (
                [dict(track="1"), dict(track="2")],
                None, None, [(None, None), (None, None)]),
            "empty values": (
                [dict(title=EMPTY, artist=EMPTY, album=EMPTY, track="1")],
                None, None, [(None, None)]),
            "title only on the second": (
                [dict(artist="Ann", track="1"),
                 dict(title="Two", artist="Ann", track="2")],
                "Ann", None, [(None, "Ann"), ("Two", "Ann")]),
        }
        for label, (fields, performer, title, texts) in cases.items():
            with self.subTest(label):
                names = [f"{n}.mpc" for n in range(1, len(fields) + 1)]
                self.write({name: track_file(**f)
                            for name, f in zip(names, fields)},
                           performer, title,
                           [Track(name, *t) for name, t in zip(names, texts)])

    def test_values_are_written_untrimmed(self):
        self.write({"a.mpc": track_file(title=" Say hi ", artist=" Ann",
                                        album="'Live'", track="1")},
                   " Ann", "'Live'", [Track("a.mpc", " Say hi ", " Ann")])

    def test_double_quotes_in_values_become_apostrophes(self):
        # A sheet has no escape for '"': players would reject the sheet or
        # cut the value there. The file name keeps its quote: it must name
        # the file.
        name = 'say "hi".mpc'
        cases = {
            "track values": (
                {"a.mpc": dict(title='Say "Hello"', artist='"Weird" Al',
                               track="1")},
                "'Weird' Al", None,
                [Track("a.mpc", "Say 'Hello'", "'Weird' Al")]),
            "disc values": (
                {"a.mpc": dict(artist='A"', album='""', track="1"),
                 "b.mpc": dict(artist='A"', track="2")},
                "A'", "''",
                [Track("a.mpc", None, "A'"), Track("b.mpc", None, "A'")]),
            "file name": (
                {name: dict(title="q", track="1")}, None, None,
                [Track(name, "q")]),
        }
        for label, (files, performer, title, tracks) in cases.items():
            with self.subTest(label):
                self.write({n: track_file(**f) for n, f in files.items()},
                           performer, title, tracks)

    def test_line_breaks_in_values_cannot_add_lines(self):
        # A tag holding a line break would otherwise smuggle its own lines
        # (a FILE line naming any path) into the sheet.
        title = 'Intro\r\nFILE "/etc/passwd" WAVE\n'
        self.write({"a.mpc": track_file(title=title, artist="A\nB",
                                        album="X\rY", track="1")},
                   "A B", "X Y",
                   [Track("a.mpc", "Intro  FILE '/etc/passwd' WAVE ", "A B")])

    def test_track_numbers_are_padded_to_two_digits_and_grow_past_99(self):
        count = 100
        # Names run against the track order so that the order comes from
        # the track values alone.
        layout = {f"f{count - n:03}.mpc": track_file(title=f"T{n}", track=str(n))
                  for n in range(1, count + 1)}
        tracks = [Track(f"f{count - n:03}.mpc", f"T{n}")
                  for n in range(1, count + 1)]
        self.write(layout, None, None, tracks)

    def test_blocks_follow_track_values_not_names(self):
        layout = {
            "a.mpc": track_file(title="Second", track="2"),
            "b.mpc": track_file(title="Third", track="3"),
            "c.mpc": track_file(title="First", track="1"),
        }
        self.write(layout, None, None, [Track("c.mpc", "First"),
                                        Track("a.mpc", "Second"),
                                        Track("b.mpc", "Third")])

    def test_disc_title_comes_from_the_first_file_listed(self):
        # Files are listed by name, letter case aside, so "a.mpc" comes
        # before "B.mpc" although its track is the second.
        cases = {
            "first has an album": ("First", "Second", "First"),
            "first has none": (None, "Second", None),
        }
        for label, (first, second, expected) in cases.items():
            with self.subTest(label):
                self.write({"a.mpc": track_file(album=first, track="2"),
                            "B.mpc": track_file(album=second, track="1")},
                           None, expected, [Track("B.mpc"), Track("a.mpc")])

    def test_disc_performer(self):
        va = "Various Artists"
        cases = [
            (["Ann"], "Ann"),
            (["Ann", "Ann", "Ann"], "Ann"),
            (["Ann", "ann"], va),
            (["Ann", "Ann", "Bo"], va),
            (["Ann", "Bo", "Ann"], va),
            (["Ann", "Ann "], va),
            ([None, "Bo"], va),
            (["Ann", None], va),
            # A missing artist counts as an empty one.
            ([None, EMPTY], None),
            ([EMPTY, None, EMPTY], None),
        ]
        for artists, expected in cases:
            with self.subTest(artists=artists):
                names = [f"{n}.mpc" for n in range(1, len(artists) + 1)]
                layout = {name: track_file(artist=artist, track=str(n))
                          for n, (name, artist) in enumerate(zip(names, artists), 1)}
                tracks = [Track(name, None, None if a == EMPTY else a)
                          for name, a in zip(names, artists)]
                self.write(layout, expected, None, tracks)


if __name__ == "__main__":
    unittest.main()
