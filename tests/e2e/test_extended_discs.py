"""--extended on a set of discs in one folder, read back by the real readers.

With --extended, a folder whose files all carry a disc number (n or n/m),
for discs 1 to D (D >= 2) each numbered 1 to its file count, makes one
sheet: disc 1's tracks, then disc 2's, ..., numbered on throughout, with
REM TOTALDISCS D. Every other folder is checked as ever. Without
--extended a set is refused as ever. Albums of one disc: test_extended.py.
"""
import unittest

import extended_albums
from extended_albums import Sheet, check_album

# The encoded track and the MPD of the player tests, once for the module.
setUpModule = extended_albums.setUpModule
tearDownModule = extended_albums.tearDownModule

TOO_MANY = "Too many tracks for one sheet: {} (at most 99)."
MISSING = "Invalid or missing track numbers."
GAP = "Invalid track numbers."


def set_of_discs(sizes, **common):
    """Files "D-NNN.mpc" of discs of `sizes` tracks (Disc "d/D"), and their
    expected track blocks in the order of the set."""
    files, tracks = {}, []
    for disc, size in enumerate(sizes, 1):
        for number in range(1, size + 1):
            name = f"{disc}-{number:03}.mpc"
            files[name] = dict(common, Title=f"{disc}.{number}",
                               Track=str(number), Disc=f"{disc}/{len(sizes)}")
            tracks.append((name, f'TITLE "{disc}.{number}"'))
    return files, tracks


class DiscSetTest(unittest.TestCase):
    def test_sets(self):
        live = {"Artist": "Ann", "Album": "Live", "Genre": "Rock"}
        cases = {
            # Per-disc years go to the tracks; the shared genre to the disc.
            # A disc number without a count counts as well.
            "named 1-01 ...": ({
                "1-01 Intro.mpc": dict(live, Title="Intro", Track="1",
                                       Disc="1/2", Year="1999"),
                "1-02 Song.mpc": dict(live, Title="Song", Track="2/2",
                                      Disc="1/2", Year="1999"),
                "2-01 Encore.mpc": dict(live, Title="Encore", Track="1",
                                        Disc="2/2", Year="2000"),
                "2-02 Bows.mpc": dict(live, Title="Bows", Track="2",
                                      Disc="2", Year="2000"),
                "2-03 Exit.mpc": dict(live, Title="Exit", Track="3",
                                      Disc="2/2", Year="2000"),
            }, Sheet(['REM GENRE "Rock"', "REM TOTALDISCS 2",
                      'PERFORMER "Ann"', 'TITLE "Live"'], [
                (name, f'TITLE "{title}"', 'PERFORMER "Ann"',
                 f"REM DATE {year}")
                for name, title, year in (
                    ("1-01 Intro.mpc", "Intro", 1999),
                    ("1-02 Song.mpc", "Song", 1999),
                    ("2-01 Encore.mpc", "Encore", 2000),
                    ("2-02 Bows.mpc", "Bows", 2000),
                    ("2-03 Exit.mpc", "Exit", 2000))])),
            # Names in no order: the discs and track numbers give it.
            "three discs, names in no order": ({
                name: {"Title": name[:-4], "Track": str(track),
                       "Disc": f"{disc}/3", "Year": "1975",
                       "Barcode": "0886972440524"}
                for name, disc, track in (
                    ("Alpha.mpc", 2, 1), ("Bows.mpc", 2, 2), ("Echo.mpc", 3, 1),
                    ("Mike.mpc", 1, 2), ("Zulu.mpc", 1, 1))
            }, Sheet(["REM DATE 1975", "REM TOTALDISCS 3",
                      "CATALOG 0886972440524"],
                     [(f"{title}.mpc", f'TITLE "{title}"')
                      for title in ("Zulu", "Mike", "Alpha", "Bows", "Echo")])),
        }
        # The discs found are the count, whatever count a tag gives.
        files, tracks = set_of_discs([2, 1])
        files["1-001.mpc"]["Disc"] = "1/3"
        cases["a disc count that disagrees"] = (
            files, Sheet(["REM TOTALDISCS 2"], tracks))
        for label, (files, sheet) in cases.items():
            with self.subTest(label):
                check_album(self, files, sheet, plain=MISSING)

    def test_folders_that_only_look_like_a_set(self):
        # (disc, track) per file, None for no Disc item -> today's message,
        # with --extended or without.
        cases = {
            "a disc missing": ([("1/3", 1), ("1/3", 2), ("3/3", 1),
                                ("3/3", 2)], MISSING),
            "no disc 1": ([("2", 1), ("3", 1)], MISSING),
            "a track missing": ([("1", 1), ("1", 2), ("2", 1), ("2", 3)],
                                MISSING),
            "a track twice": ([("1", 1), ("1", 2), ("2", 1), ("2", 1)],
                              MISSING),
            "a file without a disc number": ([("1", 1), ("1", 2), ("2", 1),
                                              (None, 2)], MISSING),
            "a disc number of another form": ([("1", 1), ("1", 2), ("2", 1),
                                               ("two", 2)], MISSING),
            "numbers beyond the count": ([("1", 1), ("1", 2), ("2", 3),
                                          ("2", 5)], GAP),
        }
        for label, (numbers, message) in cases.items():
            with self.subTest(label):
                files = {f"{n}.mpc": {"Title": f"T{n}", "Track": str(track),
                                      **({"Disc": disc} if disc else {})}
                         for n, (disc, track) in enumerate(numbers, 1)}
                check_album(self, files, message, plain=message)

    def test_tracks_numbered_through_the_discs_make_one_album(self):
        # Disc 2 goes on from 3: no set, but today's checks take the folder.
        files = {f"{n}.mpc": {"Title": f"T{n}", "Track": str(n),
                              "Disc": "1/2" if n < 3 else "2/2"}
                 for n in range(1, 5)}
        check_album(self, files, Sheet(
            ["REM TOTALDISCS 2"],
            [(f"{n}.mpc", f'TITLE "T{n}"') for n in range(1, 5)]))

    def test_at_most_99_tracks_in_a_set(self):
        for sizes in ([50, 50], [60, 30, 30]):
            with self.subTest(sizes=sizes):
                files, _ = set_of_discs(sizes)
                check_album(self, files, TOO_MANY.format(sum(sizes)),
                            plain=MISSING)
        with self.subTest(sizes=[50, 49]):
            files, tracks = set_of_discs([50, 49], Album="Big")
            check_album(self, files, Sheet(
                ["REM TOTALDISCS 2", 'TITLE "Big"'], tracks), plain=MISSING)
        # One disc is no set: it may hold more, as ever.
        with self.subTest(sizes=[100]):
            files, tracks = set_of_discs([100])
            check_album(self, files, Sheet(
                ["REM DISCNUMBER 1", "REM TOTALDISCS 1"], tracks))


if __name__ == "__main__":
    unittest.main()
