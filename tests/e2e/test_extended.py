"""--extended on albums of one disc, read back by the real readers.

Each album is the encoded track of the player tests, tagged by mutagen as
taggers write APE tags (Year, Genre, Comment, Composer, Album Artist, Disc,
ISRC, Barcode), or carrying an ID3v1 block, or tagged through TagLib. The
sheet must be the expected one byte for byte, every reader must report what
it says (extended_albums.check_readers), and without --extended the same
files give today's sheet. Sets of discs: test_extended_discs.py.
"""
import os
import subprocess
import unittest

import extended_albums
from extended_albums import (Sheet, album_directory, check_album,
                             check_directory, write_files)
from harness import ape_tag, id3v1

# The encoded track and the MPD of the player tests, once for the module.
setUpModule = extended_albums.setUpModule
tearDownModule = extended_albums.tearDownModule


def item_sets(common, *per_file):
    """One dict of APE items per file: `common` updated by its own."""
    return [dict(common, **own) for own in per_file]


class AlbumTest(unittest.TestCase):
    def test_shared_values_at_disc_level(self):
        # Every track shares genre, year, comment, disc and barcode, so they
        # are the disc's; the album artist is the disc's PERFORMER although
        # one track's artist differs (today: Various Artists). Composer and
        # ISRC stay with their tracks; Blue in Green has no composer.
        common = {"Album": "Kind of Blue", "Album Artist": "Miles Davis",
                  "Artist": "Miles Davis", "Year": "1959", "Genre": "Jazz",
                  "Comment": "Columbia CL 1355", "Disc": "1/2",
                  "Barcode": "0886972440524", "Composer": "Miles Davis"}
        so_what, freddie, blue = item_sets(
            common,
            {"Title": "So What", "Track": "1", "ISRC": "USSM15900113"},
            {"Title": "Freddie Freeloader", "Track": "2/3",
             "Artist": "Cannonball Adderley", "ISRC": "USSM15900114"},
            {"Title": "Blue in Green", "Track": "3", "ISRC": "USSM15900115"})
        del blue["Composer"]
        check_album(self, {"01 So What.mpc": so_what,
                           "02 Freddie Freeloader.mpc": freddie,
                           "03 Blue in Green.mpc": blue}, Sheet(
            ['REM GENRE "Jazz"', "REM DATE 1959",
             'REM COMMENT "Columbia CL 1355"', "REM DISCNUMBER 1",
             "REM TOTALDISCS 2", "CATALOG 0886972440524",
             'PERFORMER "Miles Davis"', 'TITLE "Kind of Blue"'],
            [("01 So What.mpc", 'TITLE "So What"', 'PERFORMER "Miles Davis"',
              'SONGWRITER "Miles Davis"', "ISRC USSM15900113"),
             ("02 Freddie Freeloader.mpc", 'TITLE "Freddie Freeloader"',
              'PERFORMER "Cannonball Adderley"', 'SONGWRITER "Miles Davis"',
              "ISRC USSM15900114"),
             ("03 Blue in Green.mpc", 'TITLE "Blue in Green"',
              'PERFORMER "Miles Davis"', "ISRC USSM15900115")]))

    def test_compilation_values_per_track(self):
        # Years, genres and comments differ, so each track that has one
        # carries it. Values get the titles' treatment (CR, LF -> space,
        # '"' -> "'"); a year holding a blank is quoted. Keys in any case.
        files = {
            "01.mpc": {"Title": "Intro", "Artist": "Ann", "Track": "1",
                       "Album": "Road Songs", "Year": "1970", "Genre": "Rock",
                       "Comment": 'Live at "the Hall"', "Composer": "Ann Lee",
                       "ISRC": "GBAYE7000001", "Barcode": "5012345678900"},
            "02.mpc": {"Title": "Mid", "Artist": "Bo", "Track": "2",
                       "Album": "Road Songs", "Year": "12 May 1959",
                       "Genre": "Jazz", "Comment": "line one\r\nline two",
                       "Composer": 'Bo "Big" Diddley', "ISRC": "GB04A1234567"},
            "03.mpc": {"Title": "Outro", "Artist": "Cy", "Track": "3",
                       "Album": "Road Songs", "Year": "19\t81", "GENRE": "Jazz",
                       "composer": "Zoë Ångström 東京",
                       "Barcode": "5012345678900"},
            "04.mpc": {"Title": "Coda", "Artist": "Dee", "Track": "4",
                       "Album": "Road Songs", "YEAR": "1981", "comment": "",
                       "Composer": ""},
        }
        check_album(self, files, Sheet(
            ['PERFORMER "Various Artists"', 'TITLE "Road Songs"'],
            [("01.mpc", 'TITLE "Intro"', 'PERFORMER "Ann"', 'REM GENRE "Rock"',
              "REM DATE 1970", "REM COMMENT \"Live at 'the Hall'\"",
              'SONGWRITER "Ann Lee"', "ISRC GBAYE7000001"),
             ("02.mpc", 'TITLE "Mid"', 'PERFORMER "Bo"', 'REM GENRE "Jazz"',
              'REM DATE "12 May 1959"', 'REM COMMENT "line one  line two"',
              "SONGWRITER \"Bo 'Big' Diddley\"", "ISRC GB04A1234567"),
             ("03.mpc", 'TITLE "Outro"', 'PERFORMER "Cy"', 'REM GENRE "Jazz"',
              'REM DATE "19\t81"', 'SONGWRITER "Zoë Ångström 東京"'),
             ("04.mpc", 'TITLE "Coda"', 'PERFORMER "Dee"', "REM DATE 1981")]))

    def test_disc_performer(self):
        # (Album Artist items, Artist) per file -> the disc's PERFORMER.
        cases = {
            "every file says it": (
                [{"Album Artist": "The Band"}, {"Album Artist": "The Band"}],
                ["Ann", "Bo"], "The Band"),
            "other spellings of the key": (
                [{"ALBUMARTIST": "The Band"}, {"album artist": "The Band"}],
                ["Ann", "Bo"], "The Band"),
            "only some files say it": (
                [{"AlbumArtist": "The Band"}, {}], ["Ann", "Bo"], "The Band"),
            "the files disagree: the first artist": (
                [{"Album Artist": "X"}, {"Album Artist": "Y"}],
                ["Ann", "Ann"], "Ann"),
            "they differ in case alone: Various Artists": (
                [{"Album Artist": "The Band"}, {"Album Artist": "the band"}],
                ["Ann", "Bo"], "Various Artists"),
            "values get the titles' treatment": (
                [{"Album Artist": 'The "Best"\nBand'}] * 2, ["Ann", "Bo"],
                "The 'Best' Band"),
        }
        for label, (extra, artists, performer) in cases.items():
            with self.subTest(label):
                files = {f"{n}.mpc": dict(extra[n - 1], Title=f"T{n}",
                                          Artist=artist, Track=str(n))
                         for n, artist in enumerate(artists, 1)}
                check_album(self, files, Sheet(
                    [f'PERFORMER "{performer}"'],
                    [(f"{n}.mpc", f'TITLE "T{n}"', f'PERFORMER "{artist}"')
                     for n, artist in enumerate(artists, 1)]))

    def test_disc_numbers_and_catalog(self):
        # (items of file 1, items of file 2) -> the disc's lines.
        ean = "0886972440524"
        cases = [
            ({"Disc": "1/2"}, {"Disc": "1/2"},
             ["REM DISCNUMBER 1", "REM TOTALDISCS 2"]),
            ({"Disc": "01/02"}, {"Disc": "1/2"},
             ["REM DISCNUMBER 1", "REM TOTALDISCS 2"]),
            # A folder holding disc 2 of a set alone is an album of its own.
            ({"Disc": "2"}, {"Disc": "2"}, ["REM DISCNUMBER 2"]),
            ({"Disc": "1/2"}, {"Disc": "1"}, ["REM DISCNUMBER 1"]),
            ({"Disc": "1/2"}, {"Disc": "1/3"}, ["REM DISCNUMBER 1"]),
            ({"Disc": "1"}, {}, []),
            ({"Disc": "0"}, {"Disc": "0"}, []),
            ({"Disc": "1a"}, {"Disc": "1a"}, []),
            ({"Disc": " 1"}, {"Disc": " 1"}, []),
            ({"Disc": "1/x"}, {"Disc": "1/x"}, []),
            ({"Barcode": ean}, {"Barcode": ean}, [f"CATALOG {ean}"]),
            ({"EAN/UPC": ean, "Barcode": "5012345678900"}, {"ean/upc": ean},
             [f"CATALOG {ean}"]),
            ({"EAN/UPC": ean}, {"Barcode": ean}, [f"CATALOG {ean}"]),
            ({"Barcode": ean}, {"Barcode": "5012345678900"}, []),
            ({"Barcode": ean}, {}, []),
            ({"Barcode": "886972440524"}, {"Barcode": "886972440524"}, []),
            ({"Barcode": "08869724405240"}, {"Barcode": "08869724405240"}, []),
            ({"Barcode": "0 886972 440524"}, {"Barcode": "0 886972 440524"},
             []),
            ({"Barcode": "088697244052X"}, {"Barcode": "088697244052X"}, []),
        ]
        for first, second, lines in cases:
            with self.subTest(first=first, second=second):
                files = {"1.mpc": dict(first, Title="One", Track="1"),
                         "2.mpc": dict(second, Title="Two", Track="2")}
                check_album(self, files, Sheet(
                    lines, [("1.mpc", 'TITLE "One"'), ("2.mpc", 'TITLE "Two"')]))

    def test_isrc_only_in_its_one_form(self):
        # 2 letters, 3 letters or digits, 7 digits; nothing else is written.
        isrcs = {"USSM15900113": True, "GB04A1234567": True,
                 "ussm15900113": False, "US-SM1-59-00113": False,
                 "USSM1590011": False, "USSM159001130": False,
                 "1SSM15900113": False, "US-M15900113": False,
                 "USSM1590011A": False, " USSM15900113": False,
                 "USSM15900113 ": False, "ÜSSM15900113": False}
        files, tracks = {}, []
        for n, (isrc, valid) in enumerate(isrcs.items(), 1):
            files[f"{n:02}.mpc"] = {"Title": f"T{n}", "Track": str(n),
                                    "ISRC": isrc}
            tracks.append((f"{n:02}.mpc", f'TITLE "T{n}"',
                           *([f"ISRC {isrc}"] if valid else [])))
        check_album(self, files, Sheet([], tracks))

    def test_disc_or_track_level(self):
        # A value goes to the disc when every track has the same one (byte
        # for byte), else into each track that has one.
        spreads = {"Genre": ('REM GENRE "{}"', "Jazz", "jazz"),
                   "Year": ("REM DATE {}", "1959", "1960"),
                   "Comment": ('REM COMMENT "{}"', "live", "Live")}
        for key, (line, one, other) in spreads.items():
            for values in ([one] * 3, [one, other, one], [one, None, one],
                           [None] * 3):
                disc = [line.format(one)] if values == [one] * 3 else []
                with self.subTest(key=key, values=values):
                    files = {f"{n}.mpc": dict({key: v} if v else {},
                                              Title=f"T{n}", Track=str(n))
                             for n, v in enumerate(values, 1)}
                    check_album(self, files, Sheet(disc, [
                        (f"{n}.mpc", f'TITLE "T{n}"',
                         *([] if disc or v is None else [line.format(v)]))
                        for n, v in enumerate(values, 1)]))

    def test_a_long_first_line(self):
        # The disc's REM lines come first: a genre of 600 bytes makes the
        # first line one that mpv's limit on it applies to (readers.LIMITS).
        genre = "Jazz " * 120
        check_album(self, {f"{n}.mpc": {"Title": f"T{n}", "Track": str(n),
                                        "Genre": genre} for n in (1, 2)},
                    Sheet([f'REM GENRE "{genre}"'],
                          [("1.mpc", 'TITLE "T1"'), ("2.mpc", 'TITLE "T2"')]))

    def test_8bit_and_merged_tags(self):
        # Genre names come from the ID3v1 table (8 Jazz, 17 Rock, 0 Blues;
        # 255 is none), years and comments from their fields, Latin-1 text
        # as such. An APE tag before the block wins over it, and the block
        # fills in what the APE tag lacks. Of a key given twice in one APE
        # tag, the later item counts.
        def block(n, year, genre, comment=b"take one"):
            return id3v1(title=b"T%d" % n, artist=b"Ann", album=b"Alb",
                         year=year, comment=comment, track=n, genre=genre)

        def ape(n, *items):
            return ape_tag([("Title", f"T{n}"), ("Track", str(n)), *items])
        cases = {
            "shared genre and comment, years differ": (
                [block(1, b"1959", 8), block(2, b"1960", 8)],
                ['REM GENRE "Jazz"', 'REM COMMENT "take one"'],
                [["REM DATE 1959"], ["REM DATE 1960"]]),
            "genres differ, one has none; shared year; Latin-1": (
                [block(1, b"1999", 0, b"Caf\xe9"), block(2, b"1999", 17, b""),
                 block(3, b"1999", 255, b"")],
                ["REM DATE 1999"], [['REM GENRE "Blues"', 'REM COMMENT "Café"'],
                                    ['REM GENRE "Rock"'], []]),
            "an APE tag before the block": (
                [ape(n, ("Year", "1980")) + block(n, b"1971", 8)
                 for n in (1, 2)],
                ['REM GENRE "Jazz"', "REM DATE 1980", 'REM COMMENT "take one"'],
                [[], []]),
            "a key twice in one APE tag": (
                [ape(n, ("Artist", "Ann"), ("Album", "Alb"), ("Genre", "Pop"),
                     ("GENRE", "Jazz"), ("Year", "1958"), ("year", "1959"))
                 for n in (1, 2)],
                ['REM GENRE "Jazz"', "REM DATE 1959"], [[], []]),
        }
        for label, (blocks, disc, per_track) in cases.items():
            with self.subTest(label):
                files = {f"{n}.mpc": b for n, b in enumerate(blocks, 1)}
                check_album(self, files, Sheet(
                    [*disc, 'PERFORMER "Ann"', 'TITLE "Alb"'],
                    [(f"{n}.mpc", f'TITLE "T{n}"', 'PERFORMER "Ann"', *lines)
                     for n, lines in enumerate(per_track, 1)]))

    def test_tagged_through_taglib(self):
        # Files that end in an ID3v1 block, tagged through TagLib: an APE
        # tag of title and artist put before the block, or (--generic) the
        # block itself rewritten. The year, genre and comment the block
        # holds are the sheet's either way.
        tagger = os.environ.get("VELUMIR_TAGLIB_TAGGER")
        if not tagger:
            self.skipTest("TagLib (pkg-config taglib) was not found at "
                          "configure time, so there is no tagger")
        for mode in ([], ["--generic"]):
            with self.subTest(mode=mode):
                files = {f"{n}.mpc": id3v1(title=b"old", artist=b"old",
                                           album=b"Alb", year=b"1971",
                                           comment=b"remaster", track=n,
                                           genre=17 if n == 1 else 8)
                         for n in (1, 2)}
                directory = album_directory()
                write_files(directory, files)
                for n in (1, 2):
                    subprocess.run([tagger, *mode, directory / f"{n}.mpc",
                                    f"Song {n}", "Zoe"], check=True)
                check_directory(self, directory, Sheet(
                    ["REM DATE 1971", 'REM COMMENT "remaster"',
                     'PERFORMER "Zoe"', 'TITLE "Alb"'],
                    [("1.mpc", 'TITLE "Song 1"', 'PERFORMER "Zoe"',
                      'REM GENRE "Rock"'),
                     ("2.mpc", 'TITLE "Song 2"', 'PERFORMER "Zoe"',
                      'REM GENRE "Jazz"')]))


if __name__ == "__main__":
    unittest.main()
