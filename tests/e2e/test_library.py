"""The library command of docs/manual.md, run exactly as printed there: a
sheet in every album directory under a folder, albums in parallel, going on
past an album that fails and reporting it."""
import os
import pathlib
import shlex
import subprocess
import unittest

from harness import (BIN, WRAPPER, Link, Track, assert_sheet, populate,
                     scratch, snapshot, track_file)
from platforms import require

MANUAL = pathlib.Path(__file__).resolve().parents[2] / "docs" / "manual.md"
SHEET = "album.cue"
# Only guards against a hanging run; a dozen runs under valgrind fit easily.
TIMEOUT = 120


def library_command():
    """The shell code of the manual's "A whole library" block."""
    lines = MANUAL.read_text(encoding="utf-8").splitlines()
    start = lines.index("```sh", lines.index("## A whole library")) + 1
    return "\n".join(lines[start:lines.index("```", start)]) + "\n"


def album(directory, artist, title, files):
    """An album's files (track numbers in the order given, each titled by
    its stem), and its sheet's path with what the sheet must hold."""
    layout, tracks = {}, []
    for number, file in enumerate(files, 1):
        stem = file.rsplit(".", 1)[0]
        layout[f"{directory}/{file}"] = track_file(
            title=stem, artist=artist, album=title, track=str(number))
        tracks.append(Track(file, stem, artist))
    return layout, {f"{directory}/{SHEET}": (artist, title, tracks)}


GOOD = [
    album("Ann - Road Songs", "Ann", "Road Songs",
          ["01 Intro.mpc", "02 Outro.mpc"]),
    album("Bo/Live\nat Home", "Bo", "Live", ["a.mpc", "b.mpc", "c.mpc"]),
    album("Café Été", "Zoé", "Été", ["Été.MPC"]),
    album("It's \"Live\"", "Cy", "Quotes", ["1.mpc"]),
    album("Old", "Di", "Old", ["t1.mp+", "t2.mp+"]),
    # An album of a link to a Musepack file elsewhere.
    ({"Linked/01.mpc": Link("../Old/t1.mp+")},
     {f"Linked/{SHEET}": ("Di", "Old", [Track("01.mpc", "t1", "Di")])}),
]
# Directories that are no album: no Musepack file at all, only a hidden one
# (velumir passes it over), or a directory whose name ends in .mpc.
NOT_ALBUMS = {
    "Covers/front.jpg": b"\xff\xd8",
    "Extras/.hidden.mpc": track_file(title="x", track="1"),
    "Notes/live.mpc/notes.txt": b"notes",
}
LIBRARY = {path: data for files, _ in GOOD for path, data in files.items()}
LIBRARY.update(NOT_ALBUMS)
SHEETS = {path: sheet for _, sheets in GOOD for path, sheet in sheets.items()}
# Sorted first, so that the albums after it are still to be started when
# it fails.
BROKEN = {
    "0 Broken/a.mpc": track_file(title="a", artist="Ed", track="1"),
    "0 Broken/b.mpc": b"",
}
BROKEN_REPORT = b"./0 Broken: Failed to read tags from 'b.mpc'\n"


class LibraryCommandTest(unittest.TestCase):
    def setUp(self):
        require("posix_shell")

    def run_library_command(self, library):
        """The manual's command run in `library`, with the velumir under test
        (and its wrapper, such as valgrind) first on PATH."""
        with scratch() as bin_directory:
            shim = bin_directory / "velumir"
            shim.write_text("#!/bin/sh\nexec " + shlex.join([*WRAPPER, BIN])
                            + ' "$@"\n')
            shim.chmod(0o755)
            env = dict(os.environ, LC_ALL="C.UTF-8",
                       PATH=f"{bin_directory}{os.pathsep}{os.environ['PATH']}")
            return subprocess.run(
                ["sh", "-c", library_command()], cwd=library, env=env,
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, timeout=TIMEOUT)

    def test_writes_every_album_and_reports_the_broken_one(self):
        cases = [
            ("every album good", {}, 0, b""),
            ("one album broken", BROKEN, 123, BROKEN_REPORT),
        ]
        for label, extra, status, report in cases:
            with self.subTest(label), scratch() as library:
                populate(library, {**extra, **LIBRARY})
                before = snapshot(library)
                result = self.run_library_command(library)
                self.assertEqual((result.returncode, result.stdout,
                                  result.stderr), (status, b"", report))
                for sheet, expected in SHEETS.items():
                    assert_sheet(self, library / sheet, *expected)
                # Nothing else is written: no sheet outside the good
                # albums, no temporary file left.
                after = snapshot(library)
                for sheet in SHEETS:
                    del after[sheet]
                self.assertEqual(after, before)

if __name__ == "__main__":
    unittest.main()
