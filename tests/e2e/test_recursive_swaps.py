"""--recursive while album folders are swapped for links to a folder outside
the library, as a hostile user of the same machine could swap them: a loop
renames an album folder away (to a hidden name), puts a symbolic link to
the outside folder in its place for a few milliseconds, then puts the
folder back, over and over while the run goes on. Artist folders, the
parents of albums, are swapped the same way for a link to an outside
folder that holds albums of the same names.

Nothing may be written through such a link: the outside folder stays as it
was, and no temporary file (".velumir-*") is left anywhere. An album whose
folder was a link when the walk came to it is reported as the README says
(`Failed to read the directory.`), and so is an artist folder; one
swapped while it was worked on is written in its own folder, wherever that
folder was moved.

The links are made by Linux's own calls, on the folders that Wine shows as
its drive Z: (a Linux symbolic link to a directory is what Wine shows as a
directory link), so the same test runs against both builds.
"""
import os
import random
import threading
import time
import unittest

from harness import crash_seed, populate, run, scratch, snapshot, track_file
from platforms import shown_path
from test_recursive import RECURSIVE, SHEET

ARTISTS = 10
ALBUMS = 30  # per artist
JOBS = (1, 4, 64)
LINKED = 0.003  # seconds a link stands in a folder's place
BETWEEN = 0.001  # seconds between two swaps
ALLOWED = ("Done.", "Failed to read the directory.")
OUTSIDE = {"01.mpc": track_file(title="Outside", artist="Di", track="1")}
# An outside artist folder: albums named as the library's.
OUTSIDE_ARTIST = {f"Album {number:02}/01.mpc":
                  track_file(title="Outside", artist="Di", track="1")
                  for number in range(ALBUMS)}


def album(artist, number):
    return f"Artist {artist:02}/Album {number:02}"


def layout():
    return {f"{album(artist, number)}/0{track}.mpc":
            track_file(title=f"T{track}", artist=f"A{artist}",
                       album=f"B{number}", track=str(track))
            for artist in range(ARTISTS) for number in range(ALBUMS)
            for track in (1, 2)}


class Swapper(threading.Thread):
    """Swaps random album folders of the library in `d` for links to
    `outside`, and artist folders for links to `outside_artist`, until
    stopped; every folder is back in place after each swap."""

    def __init__(self, d, outside, outside_artist, seed):
        super().__init__(daemon=True)
        self.d = d
        self.targets = ((outside, 2), (outside_artist, 1))  # link, depth
        self.random = random.Random(seed)
        self.done = threading.Event()
        self.swaps = 0

    def run(self):
        while not self.done.is_set():
            target, depth = self.random.choice(self.targets)
            artist = self.random.randrange(ARTISTS)
            name = album(artist, self.random.randrange(ALBUMS))
            folder = self.d / "/".join(name.split("/")[:depth])
            away = folder.with_name("." + folder.name)
            os.rename(folder, away)
            try:
                os.symlink(target, folder)
                time.sleep(LINKED)
                os.unlink(folder)
            finally:
                os.rename(away, folder)
            self.swaps += 1
            time.sleep(BETWEEN)


def leftovers(directory):
    return sorted(os.path.join(root, name)
                  for root, dirs, files in os.walk(directory)
                  for name in dirs + files if name.startswith(".velumir-"))


class SwappedFolderTest(unittest.TestCase):
    def test_no_write_through_a_swapped_folder(self):
        seed = crash_seed()
        for jobs in JOBS:
            with self.subTest(jobs=jobs), scratch() as d, \
                    scratch() as outside, scratch() as outside_artist:
                populate(d, layout())
                populate(outside, OUTSIDE)
                populate(outside_artist, OUTSIDE_ARTIST)
                before = snapshot(outside), snapshot(outside_artist)
                swapper = Swapper(d, outside, outside_artist, seed + jobs)
                swapper.start()
                try:
                    result = run(d, f"--jobs={jobs}", RECURSIVE, SHEET)
                finally:
                    swapper.done.set()
                    swapper.join()
                self.assertGreater(swapper.swaps, 0)
                self.assertEqual(
                    (snapshot(outside), snapshot(outside_artist)), before)
                self.assertEqual(leftovers(d) + leftovers(outside) +
                                 leftovers(outside_artist), [])
                albums = {shown_path(album(artist, number))
                          for artist in range(ARTISTS)
                          for number in range(ALBUMS)}
                artists = {shown_path(f"Artist {artist:02}")
                           for artist in range(ARTISTS)}
                for line in result.lines:
                    path, _, message = line.partition(": ")
                    self.assertIn(message, ALLOWED, line)
                    if path in artists:
                        self.assertEqual(message, ALLOWED[1], line)
                        continue
                    self.assertIn(path, albums, line)
                    written = os.path.exists(d / path.replace("\\", "/") / SHEET)
                    self.assertEqual(written, message == "Done.", line)


if __name__ == "__main__":
    unittest.main()
