"""Albums encoded by mpcenc and tagged by mpcenc or mutagen
(tests/fixtures/make_realworld.sh made them)."""
import pathlib
import shutil
import unittest

from harness import (Track, assert_done, assert_no_leftovers, assert_sheet,
                     run, scratch)

FIXTURES = pathlib.Path(__file__).resolve().parent.parent / "fixtures" / "realworld"

ALBUMS = {
    "mpcenc": ("Léa Martin", "Café Sessions", [
        Track("prélude.mpc", "Prélude", "Léa Martin"),
        Track("Aube.mpc", "Café au lait", "Léa Martin"),
        Track("Minuit.mpc", "夜の歌", "Léa Martin"),
    ]),
    # 2.mpc holds the artists "Bo" and "Cy" as one value; 3.mpc has an APE
    # tag before an ID3v1 block: the title and track come from the APE tag,
    # the artist, which it lacks, from the block.
    "mutagen": ("Various Artists", "Mutagen Mix", [
        Track("1.mpc", "東京の雨 (Tokyo Rain, live)", "Ann"),
        Track("2.mpc", "Two Voices", "Bo"),
        Track("3.mpc", "From the APE tag, not cut at thirty bytes", "Cy"),
    ]),
    "legacy": ("Old Band", "Tape", [
        Track("side a.mp+", "Side A", "Old Band"),
        Track("side b.mp+", "Side B", "Old Band"),
    ]),
}


class RealWorldTest(unittest.TestCase):
    def test_albums(self):
        for album, (performer, title, tracks) in ALBUMS.items():
            with self.subTest(album), scratch() as d:
                shutil.copytree(FIXTURES / album, d, dirs_exist_ok=True)
                names = sorted(p.name for p in d.iterdir())
                self.assertEqual(names, sorted(t.file for t in tracks))
                assert_done(self, run(d, "album.cue"))
                assert_sheet(self, d / "album.cue", performer, title, tracks)
                assert_no_leftovers(self, d, [*names, "album.cue"])


if __name__ == "__main__":
    unittest.main()
