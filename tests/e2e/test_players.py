"""Sheets read back by real readers: libcue (cueprint), MPD and mpv.

Each album is one short track encoded by mpcenc, copied per track and
tagged by mutagen (or, for a file that already ends in an ID3v1 block, by
TagLib); the built program writes the sheet. Every reader must report the
titles and performers that the tags hold, in track order, after the sheet's
replacements (CR and LF become spaces, '"' becomes "'"), but for its limits
(readers.LIMITS).

Environment, besides the harness's:
  VELUMIR_TAGLIB_TAGGER  tests/players/taglib_tag, where TagLib was found
  VELUMIR_SEED           the seed of the randomized round (default: random)
"""
import os
import pathlib
import random
import subprocess
import tempfile
import unittest

from mutagen.apev2 import APEv2

import player_setup
from harness import (Track, assert_done, assert_sheet, full_path, id3v1,
                     reading, run)
from platforms import require
from readers import assert_reads, mpv

VA = "Various Artists"
MPD = None     # the module's MPD, started once
TRACK = None   # the bytes of the encoded track
SECONDS = None  # its length as mutagen reads it from the stream


def setUpModule():
    global MPD, TRACK, SECONDS
    require("players")
    TRACK, SECONDS, MPD = player_setup.start()


def tearDownModule():
    player_setup.stop(MPD)


def shown(value):
    """A tag's text as the sheet shows it."""
    if not value:
        return None
    for old, new in (("\r", " "), ("\n", " "), ('"', "'")):
        if isinstance(value, bytes):
            old, new = old.encode(), new.encode()
        value = value.replace(old, new)
    return value


def disc_performer(artists):
    """One artist for all the files, or Various Artists (a missing artist
    equals an empty one)."""
    found = {shown(artist) for artist in artists}
    return found.pop() if len(found) == 1 else VA


class File:
    """One track file: its name and the APE items mutagen writes."""

    def __init__(self, name, track, title=None, artist=None, album=None):
        self.name, self.track = name, track
        self.title, self.artist, self.album = title, artist, album

    def write(self, directory):
        path = directory / self.name
        path.write_bytes(TRACK)
        tag = APEv2()
        tag.update({key: value for key, value in (
            ("Title", self.title), ("Artist", self.artist),
            ("Album", self.album), ("Track", str(self.track)))
            if value is not None})
        tag.save(path)
        return path


def album_directory(name="album"):
    """A fresh directory inside MPD's music directory."""
    return player_setup.album_directory(MPD, name=name)


def check_sheet(test, sheet, performer, title, files, full=False,
                players=("MPD", "mpv")):
    """The sheet's bytes and its reading by libcue and by `players`; the
    files' names, titles and artists are str (in the platform's character
    set) or the very bytes the sheet must hold."""
    ordered = sorted(files, key=lambda f: f.track)
    tracks = [Track(full_path(sheet.parent, f.name) if full else f.name,
                    shown(f.title), shown(f.artist)) for f in ordered]
    assert_sheet(test, sheet, performer, title, tracks)
    wanted = reading(performer, title, tracks)
    for name, reader in (("MPD", MPD), ("mpv", mpv)):
        if name in players:
            assert_reads(test, name, reader, sheet, wanted)
    if "MPD" in players:
        test.assertGreater(SECONDS, 0)
        assert_reads(test, "MPD decoding", MPD.durations, sheet,
                     [round(SECONDS, 3)] * len(files))


class PlayersTest(unittest.TestCase):
    check = check_sheet

    def write_sheet(self, directory, files, *options):
        """Tags `files` into `directory` and runs the program there."""
        for file in files:
            file.write(directory)
        assert_done(self, run(directory, *options, "album.cue"))
        return directory / "album.cue"

    def album(self, files, album="Album", full=False):
        """Writes and checks an album of `files`, all of one `album`."""
        for file in files:
            file.album = album
        options = ["-f"] if full else []
        sheet = self.write_sheet(album_directory(), files, *options)
        self.check(sheet, disc_performer(f.artist for f in files),
                   shown(album), files, full)

    def test_values(self):
        # (title, artist) per track; names and track numbers count from 1.
        cases = {
            "double quotes": [('Say "Hello"', '"Weird" Al'), ('"', 'x"y"z')],
            "apostrophes and backslashes inside values": [
                ("Rock 'n' Roll", "AC\\DC"), ("'", "\\\\server \\o/")],
            "a backslash ending a value": [("C:\\Music\\", "Ann"),
                                           ("Two", "Ann")],
            "a backslash ending the last value": [("One", "Ann"),
                                                  ("Two", "Ann\\")],
            "scripts": [("Déjà vu", "Zoë Ångström"), ("東京の雨", "宇多田ヒカル"),
                        ("שלום עולם", "فيروز"), ("😀 Smile 𝄞 𠀀", "Ann 🎸")],
            "long values": [("Ä" * 300 + "x" * 200, "B" * 450),
                            ("東" * 300, "B" * 450)],
            "a disc performer of hundreds of bytes": [("One", "P" * 600)],
            "a value past MPD's line buffer": [("é" * 2500, "Ann")],
            "line breaks and tabs": [("A\r\nB", "Tab\tbed"),
                                     ("C\nD", "Tab\tbed")],
            "text that looks like markup": [("{\\b1}Bold ${title} %s \\N",
                                             "<b>Ann</b> &amp;")],
            "various artists": [("One", "Ann"), ("Two", "Bo"),
                                ("Three", "ann")],
            "tracks without a title or an artist": [(None, "Ann"),
                                                    ("Two", None),
                                                    (None, None)],
        }
        for label, values in cases.items():
            with self.subTest(label):
                self.album([File(f"{n}.mpc", n, title, artist)
                            for n, (title, artist) in enumerate(values, 1)])

    def test_file_names(self):
        names = ["01 with spaces.mpc", "-02 dash.mpc", "#03.mpc",
                 "04 it's.mpc", "05 Café 東京.mpc"]
        self.album([File(name, n, f"Track {n}", "Ann")
                    for n, name in enumerate(names, 1)])

    def test_full_paths_in_a_directory_named_with_spaces_and_accents(self):
        with tempfile.TemporaryDirectory(dir=MPD.music) as parent:
            directory = pathlib.Path(parent, "Mes albums à moi")
            directory.mkdir()
            files = [File("01 Un.mpc", 1, "Un", "Ann"),
                     File("02 Deux.mpc", 2, "Deux", "Ann")]
            sheet = self.write_sheet(directory, files, "-f")
            self.check(sheet, "Ann", None, files, full=True)

    def test_no_id3v1_block_inside_an_ape_tag(self):
        # mutagen writes a header: with titles "T10" to "T99", artist "Ann"
        # and album "Al", the tag is 131 bytes and its header's "TAG" sits
        # 128 bytes before the end, where an ID3v1 block would start. So
        # does the "TAG" of "ON STAGE" in the last item, here the title.
        cases = {
            "header": ("Al", 90, [File(f"{n:03}.mpc", n, f"T{n}", "Ann")
                                  for n in range(1, 121)]),
            "value": (None, 1, [File("1.mpc", 1, "ON STAGE" + "." * 92,
                                     "Ann")]),
        }
        for label, (album, phantoms, files) in cases.items():
            with self.subTest(label):
                directory = album_directory()
                for file in files:
                    file.album = album
                sheet = self.write_sheet(directory, files)
                tails = [(directory / f.name).read_bytes()[-128:-125]
                         for f in files]
                self.assertEqual(tails.count(b"TAG"), phantoms)
                self.check(sheet, "Ann", album, files)

    def test_values_that_are_not_utf8(self):
        # ID3v1 text that is not UTF-8 is Latin-1: the UTF-8 sheet holds it
        # in UTF-8, which every reader shows as it is.
        directory = album_directory()
        for n, title in ((1, b"Caf\xe9"), (2, b"Na\xefve")):
            (directory / f"{n}.mpc").write_bytes(
                TRACK + id3v1(title=title, artist=b"Zo\xeb",
                              album=b"D\xe9j\xe0", track=n))
        assert_done(self, run(directory, "album.cue"))
        self.check(directory / "album.cue", "Zoë", "Déjà",
                   [File("1.mpc", 1, "Café", "Zoë"),
                    File("2.mpc", 2, "Naïve", "Zoë")])

    def test_ape_tag_written_by_taglib_before_an_id3v1_block(self):
        tagger = os.environ.get("VELUMIR_TAGLIB_TAGGER")
        if not tagger:
            self.skipTest("TagLib (pkg-config taglib) was not found at "
                          "configure time, so there is no tagger")
        title = "Déjà vu — a title longer than thirty characters"
        artist = "Zoë Ångström"
        directory = album_directory()
        files = [File(f"{n}.mpc", n, f"{title} {n}", artist) for n in (1, 2)]
        for file in files:
            path = directory / file.name
            path.write_bytes(TRACK + id3v1(title=b"Deja vu", artist=b"Zoe",
                                           album=b"Alb", track=file.track))
            subprocess.run([tagger, path, file.title, artist], check=True)
            tail = path.read_bytes()[-160:]
            self.assertEqual((tail[:8], tail[32:35]), (b"APETAGEX", b"TAG"))
        assert_done(self, run(directory, "album.cue"))
        # The track numbers and the album come from the ID3v1 block.
        self.check(directory / "album.cue", artist, "Alb", files)

    def test_randomized_albums(self):
        seed = int(os.environ.get("VELUMIR_SEED") or random.randrange(2**32))
        chance = random.Random(seed)
        # Names hold no line break, quote or backslash, and no tab.
        names = list("abcXYZ019 -#'éß東")
        pieces = names + list("\"\\\t\nø京שل😀𝄞")

        def text(longest, alphabet=pieces):
            size = chance.randint(0, longest)
            return "".join(chance.choices(alphabet, k=size)) or None
        with self.subTest(seed=seed):
            for _ in range(3):
                count = chance.randint(1, 30)
                numbers = chance.sample(range(1, count + 1), count)
                artists = [text(8) for _ in range(3)]
                album = text(20)
                files = [File(f"{n:02}{text(6, names) or ''}.mpc", number,
                              text(40), chance.choice(artists), album)
                         for n, number in enumerate(numbers)]
                sheet = self.write_sheet(album_directory(), files)
                self.check(sheet, disc_performer(f.artist for f in files),
                           shown(album), files, players=("MPD",))
