"""Albums for the tests of --extended (test_extended*.py): track files of a
short encoded track, tagged the way taggers write them, the sheet that
--extended must make of them, and that sheet read back by libcue (itself,
and through cueprint), MPD and mpv.

The encoded track and the MPD are test_players' (its setUpModule and
tearDownModule, which the test modules take over): the albums lie in MPD's
music directory. Like the player tests, these run where the readers do.
"""
import subprocess

from mutagen.apev2 import APEv2

import test_players
from harness import EOL, Track, assert_done, assert_failed, run, sheet_bytes
from platforms import text
from libcue_reader import Fields, libcue_fields
from readers import REJECTED, Reading, assert_reads, libcue, mpv
from test_players import VA, album_directory

setUpModule = test_players.setUpModule
tearDownModule = test_players.tearDownModule


def write_files(directory, files):
    """Makes the track files `files` maps out in `directory`: a name maps to
    the APE items (a dict) that mutagen writes to the encoded track, or to
    the bytes (an ID3v1 block, say) that follow the track."""
    for name, tags in files.items():
        path = directory / name
        if isinstance(tags, dict):
            path.write_bytes(test_players.TRACK)
            tag = APEv2()
            tag.update(tags)
            tag.save(path)
        else:
            path.write_bytes(test_players.TRACK + tags)


# --- the sheet --------------------------------------------------------------

def _field(line):
    """The command and value of a sheet line: `REM DATE 1959` gives
    ("REM DATE", b"1959"), `TITLE "x"` gives ("TITLE", b"x")."""
    *command, value = line.split(" ", 2 if line.startswith("REM ") else 1)
    if len(value) >= 2 and value[0] == value[-1] == '"':
        value = value[1:-1]
    return " ".join(command), text(value)


class Sheet:
    """The sheet --extended must write: `disc` holds the lines before the
    first FILE; each of `tracks`, in track order, is the file's name and
    the lines of its TRACK block between the TRACK and the INDEX line."""

    def __init__(self, disc, tracks):
        self.disc = disc
        self.tracks = [(name, list(lines)) for name, *lines in tracks]

    def bytes(self):
        lines = list(self.disc)
        for number, (name, block) in enumerate(self.tracks, 1):
            lines += [f'FILE "{name}" WAVE', f"  TRACK {number:02} AUDIO"]
            lines += ["    " + line for line in block]
            lines.append("    INDEX 01 00:00:00")
        return b"".join(text(line) + EOL for line in lines)

    def fields(self):
        """The sheet's values, line by line, as a reader should report them."""
        return Fields(len(self.tracks), dict(map(_field, self.disc)),
                      [dict([("FILE", text(name)), *map(_field, block)])
                       for name, block in self.tracks])

    def plain(self):
        """The sheet that the same files make without --extended: the disc's
        title, today's disc performer (the artist that every track has, or
        Various Artists), each track's title and performer."""
        fields = self.fields()
        tracks = [Track(t["FILE"], t.get("TITLE"), t.get("PERFORMER"))
                  for t in fields.tracks]
        artists = {t.performer or b"" for t in tracks}
        performer = artists.pop() if len(artists) == 1 else VA
        return sheet_bytes(performer, fields.disc.get("TITLE"), tracks)


# --- its readers --------------------------------------------------------------

def mpd_dates_genres(path):
    """The Date and the Genre MPD gives each song of the sheet at `path`, as
    the (performer, title) pairs of a Reading: MPD gives each song the
    disc's REM values and its track's."""
    songs = test_players.MPD.songs(path)
    if songs == REJECTED:
        return songs
    return Reading(len(songs), None, None,
                   [(song.get("date"), song.get("genre")) for song in songs])


def cueprint_isrcs(path):
    """The ISRC cueprint shows for each track (%i), as the performers of a
    Reading."""
    proc = subprocess.run(["cueprint", "-i", "cue", "-d", r"%N\n", "-t",
                           r"%i\n", str(path)], stdin=subprocess.DEVNULL,
                          capture_output=True, check=True, timeout=30)
    count, *isrcs = proc.stdout.split(b"\n")[:-1]
    return Reading(int(count), None, None,
                   [(isrc or None, None) for isrc in isrcs])


def check_readers(test, path, sheet):
    """Each reader reports of the sheet at `path` what `sheet` holds, but
    for its limits (readers.LIMITS)."""
    fields = sheet.fields()
    disc, tracks = fields.disc, fields.tracks
    assert_reads(test, "libcue fields", libcue_fields, path, fields)
    names = Reading(fields.count, disc.get("PERFORMER"), disc.get("TITLE"),
                    [(t.get("PERFORMER"), t.get("TITLE")) for t in tracks])
    # MPD's AlbumArtist is the disc's PERFORMER; mpv lists the titles.
    for name, reader in (("libcue", libcue), ("MPD", test_players.MPD),
                         ("mpv", mpv)):
        assert_reads(test, name, reader, path, names)
    assert_reads(test, "libcue", cueprint_isrcs, path, Reading(
        fields.count, None, None, [(t.get("ISRC"), None) for t in tracks]))
    dates = Reading(fields.count, None, None, [
        (t.get("REM DATE", disc.get("REM DATE")),
         t.get("REM GENRE", disc.get("REM GENRE"))) for t in tracks])
    assert_reads(test, "MPD", mpd_dates_genres, path, dates)


def check_album(test, files, sheet, plain=None):
    """Writes `files` (as write_files) into a fresh directory and checks
    the runs there (check_directory)."""
    directory = album_directory()
    write_files(directory, files)
    check_directory(test, directory, sheet, plain)


def check_directory(test, directory, sheet, plain=None):
    """--extended must write `sheet` (a Sheet, read back by every reader)
    in `directory`, or fail with that message (a str); without it the run
    must give today's sheet, or fail with `plain` where today's checks
    refuse the folder."""
    for options, expected in ((["--extended"], sheet), ([], plain or sheet)):
        name = "extended.cue" if options else "plain.cue"
        result = run(directory, *options, name)
        with test.subTest(options=options):
            if isinstance(expected, str):
                assert_failed(test, result, [expected])
                test.assertFalse((directory / name).exists())
                continue
            assert_done(test, result)
            written = (directory / name).read_bytes()
            if options:
                test.assertEqual(written, expected.bytes())
                check_readers(test, directory / name, expected)
            else:
                test.assertEqual(written, expected.plain())
