"""--recursive: the named sheets in the current directory and in every
directory below it that holds an album, each the sheet a run inside that
album writes, its messages after the album's path; hidden directories and
links to directories are not entered; the walk goes on past albums and
directories that fail.

Most cases first run velumir inside each album of a library, in the walk's
order, then make the library afresh at the same place and walk it: the walk
must print what those runs printed, each line after its album's path, and
leave the tree exactly as they left it.
"""
import shutil
import unittest

import test_library as library
from built_locales import latin1_locale
from harness import (FAIL, FIFO, WRAPPER, Link, Track, ape_tag,
                     assert_sheet, full_path, mpc, populate, reading, run,
                     scratch, snapshot, track_file)
from platforms import NAME, PLATFORMS, shown_path
from readers import assert_reads, libcue

SHEET = library.SHEET
RECURSIVE = "--recursive"
DONE = ["Done."]
OPTIONS = ("-f", "--utf8", "--extended")

# The library of the manual's find/xargs command, with an album inside one
# of its albums, one that sorts last by its bytes though first by its
# letters, and albums that fail.
EXTRA = [library.album("Ann - Road Songs/Bonus", "Ann", "Bonus",
                       ["01 Extra.mpc"]),
         library.album("a cappella", "Al", "Voices", ["1.mpc"])]
# Albums of the tests of sheet names.
NAMED = [library.album("A", "Ann", "A", ["01.mpc", "02.mpc"]),
         library.album("B", "Bo", "B", ["1.mpc"]),
         library.album("C", "Cy", "C", ["1.mpc"])]
# Where a sheet that says "Done." has these values: folder -> (performer,
# title, tracks).
SHEETS = {path.rsplit("/", 1)[0]: sheet for path, sheet in
          [*library.SHEETS.items(),
           *(item for _, sheets in EXTRA + NAMED for item in sheets.items())]}
GOOD = {folder: DONE for folder in SHEETS if folder not in ("A", "B", "C")}
# An album that fails, with an album inside it that the walk still reaches.
GAP = {"Gap/1.mpc": track_file(title="a", track="1"),
       "Gap/3.mpc": track_file(title="c", track="3"),
       "Gap/Bonus/1.mpc": track_file(title="b", track="1")}
# What no walk enters or takes for an album: a hidden directory, links to
# directories (in a loop too), a named pipe named like a track.
UNENTERED = {".Hidden/1.mpc": track_file(title="x", track="1"),
             "Pipe/p.mpc": FIFO, "Loop/up": Link(".."),
             "Loop/self": Link("."), "Loop/Old": Link("../Old")}
DANGLING = {"Dangling/1.mpc": track_file(title="a", track="1"),
            "Dangling/2.mpc": Link("nowhere.mpc")}
LIBRARY = {**library.LIBRARY, **library.BROKEN, **GAP, **UNENTERED,
           **DANGLING}
for files, _ in EXTRA:
    LIBRARY.update(files)
ALBUMS = {**GOOD, "0 Broken": ["Failed to read tags from 'b.mpc'"],
          "Gap": ["Invalid track numbers."], "Gap/Bonus": DONE,
          "Dangling": ["Failed to open '2.mpc'"]}
# The part that Windows can hold: no links, line breaks or quotes in names,
# nothing hidden by a leading dot.
FORBIDDEN = set(PLATFORMS["windows"]["forbidden_in_names"]) | {"\n", '"'}


def portable(mapping):
    """The entries of `mapping` (path -> value) that Windows can hold."""
    def fits(path, value):
        parts = path.split("/")
        return (not isinstance(value, Link) and value is not FIFO
                and not FORBIDDEN & set(path)
                and not any(part.startswith(".") for part in parts)
                and parts[0] not in ("Linked", "Dangling"))
    return {path: value for path, value in mapping.items()
            if fits(path, value)}


PORTABLE = portable(LIBRARY)
PORTABLE_ALBUMS = portable(ALBUMS)


def files_in(folder, layout=PORTABLE):
    """The entries of `layout` below `folder`, by their paths in it."""
    return {path[len(folder) + 1:]: data for path, data in layout.items()
            if path.startswith(f"{folder}/")}


def walk_order(path):
    """Where the walk comes to `path`: the start first, then children by
    their bytes (UTF-8 on Windows too), each before those below it."""
    return [] if path == "." else [part.encode() for part in path.split("/")]


def expected_lines(albums, unread=()):
    """The walk's lines for albums (path -> messages) and directories it
    cannot read (after the album's own messages), in walk order."""
    found = {d: list(messages) for d, messages in albums.items()}
    for d in unread:
        found.setdefault(d, []).append("Failed to read the directory.")
    lines = [f"{shown_path(d)}: {m}" for d in sorted(found, key=walk_order)
             for m in found[d]]
    return lines + ([] if albums else ["No albums found."])


def assert_output(test, result, lines):
    """The run printed `lines` and exited as they call for."""
    status = 0 if all(line == "Done." or line.endswith(": Done.")
                      for line in lines) else FAIL
    # One line each, also where a path holds a line break.
    test.assertEqual((result.status, result.lines), (status, lines))
    if not WRAPPER:
        test.assertEqual(result.stderr, b"")


def wipe(directory):
    for entry in directory.iterdir():
        if entry.is_dir() and not entry.is_symlink():
            shutil.rmtree(entry)
        else:
            entry.unlink()


class RecursiveTest(unittest.TestCase):
    """Walks with the default pool of workers; the class below runs every
    case again with one worker: both must print the same lines and leave
    the same tree as the runs inside each album."""

    JOBS = ()

    def assert_walk_as_runs_inside(self, d, layout, albums, args=(SHEET,),
                                   start="", env=None,
                                   change=lambda folder, track: track,
                                   value=lambda v: v):
        """Makes the library `layout` in `d` and runs velumir `args` inside
        each album (path below `start` -> its messages, one per sheet
        name); then makes it afresh and walks it with the same `args` from
        `start`. The walk must print those messages after each album's
        path and leave the tree as the runs inside left it. Sheets of known
        values (SHEETS) are checked: `change` fits each track to the
        options, `value` each text."""
        populate(d, layout)
        top = d / start
        for album in sorted(albums, key=walk_order):
            result = run(top / album, *args, env=env)
            self.assertEqual(result.lines, albums[album], album)
        left = snapshot(d)
        wipe(d)
        populate(d, layout)
        assert_output(self, run(top, *args, RECURSIVE, *self.JOBS,
                                env=env), expected_lines(albums))
        self.assertEqual(snapshot(d), left)
        names = [arg for arg in args if arg not in OPTIONS]
        for album, messages in albums.items():
            folder = top / album
            performer, title, tracks = SHEETS.get(
                folder.relative_to(d).as_posix(), (None, None, None))
            for name, message in zip(names, messages):
                if tracks and message == "Done.":
                    assert_sheet(self, folder / name, value(performer),
                                 value(title), [Track(*map(value, change(
                                     folder, t))) for t in tracks])

    def test_library_sheet_by_sheet(self):
        for label, layout, albums in [("library", LIBRARY, ALBUMS),
                                      ("portable part", PORTABLE,
                                       PORTABLE_ALBUMS)]:
            with self.subTest(label), scratch() as d:
                self.assert_walk_as_runs_inside(d, layout, albums)

    def test_options_reach_every_album(self):
        folk = {"Folk/1.mpc": mpc(ape_tag([("Title", "a"), ("Artist", "Ann"),
                                           ("Album", "F"), ("Track", "1"),
                                           ("Genre", "Folk")]))}
        layout = {**PORTABLE, **folk}
        albums = {**PORTABLE_ALBUMS, "Folk": DONE}
        # Without --utf8 this locale's sheets are ISO-8859-1, Windows'
        # code page 1252.
        latin1 = latin1_locale(self) if NAME == "linux" else None
        cases = [  # --recursive anywhere among the arguments
            (("-f", SHEET), None, {"change": lambda folder, t: t._replace(
                file=full_path(folder, t.file))}),
            ((SHEET, "--utf8"), latin1, {"value": lambda v: v.encode()}),
            (("--extended", SHEET), None, {}),
        ]
        for args, env, expect in cases:
            with self.subTest(args), scratch() as d:
                self.assert_walk_as_runs_inside(d, layout, albums, args,
                                                env=env, **expect)
                if "--extended" in args:
                    folk_sheet = d / "Folk" / SHEET
                    self.assertIn(b'REM GENRE "Folk"',
                                  folk_sheet.read_bytes())
                    assert_reads(self, "libcue", libcue, folk_sheet, reading(
                        "Ann", "F", [Track("1.mpc", "a", "Ann")]))

    def test_sheet_names(self):
        named = {path: data for files, _ in NAMED for path, data in
                 files.items()}
        cases = [
            ("two, one failing in two albums", (SHEET, "x.cue"),
             {**named, "A/x.cue/notes.txt": b"", "C/x.cue/notes.txt": b""},
             {"A": ["Done.", "Failed to create 'x.cue'"],
              "B": ["Done.", "Done."], "C": ["Done.", "Failed to create "
                                             "'x.cue'"]}),
            ("one that is a track", ("01.mpc",), named,
             {"A": ["Not overwriting track file '01.mpc'"], "B": DONE,
              "C": DONE}),
            ("one that links to a track", (SHEET,),
             {**named, f"C/{SHEET}": Link("1.mpc")},
             {"A": DONE, "B": DONE,
              "C": [f"Not overwriting track file '{SHEET}'"]}),
        ]
        for label, names, layout, albums in cases:
            with self.subTest(label), scratch() as d:
                self.assert_walk_as_runs_inside(d, layout, albums, names)

    def test_started_inside(self):
        cases = [("an album", PORTABLE, "Ann - Road Songs",
                  {".": DONE, "Bonus": DONE}),
                 ("a folder of an album", LIBRARY, "Bo",
                  {"Live\nat Home": DONE})]
        for label, layout, start, albums in cases:
            with self.subTest(label), scratch() as d:
                self.assert_walk_as_runs_inside(d, layout, albums,
                                                start=start)

    def test_nothing_to_do(self):
        cases = [
            ("no sheet name", PORTABLE, (), []),
            ("no sheet name, options", PORTABLE,
             ("-f", "--utf8", "--extended"), []),
            ("empty", {}, (SHEET,), ["No albums found."]),
            ("no album", portable(library.NOT_ALBUMS), (SHEET,),
             ["No albums found."]),
            ("no album entered", {**library.NOT_ALBUMS, **UNENTERED},
             (SHEET,), ["No albums found."]),
        ]
        for label, layout, args, lines in cases:
            with self.subTest(label), scratch() as d:
                populate(d, layout)
                before = snapshot(d)
                assert_output(self, run(d, RECURSIVE, *args, *self.JOBS),
                              lines)
                self.assertEqual(snapshot(d), before)


class SerialRecursiveTest(RecursiveTest):
    JOBS = ("--jobs=1",)
