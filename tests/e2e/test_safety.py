"""The sheet is replaced only when it is complete, and never over a file of
Musepack audio, of this album or another: what a name held before a failed
run is still there afterwards."""
import os
import resource
import signal
import stat
import unittest

from harness import (DIR, HardLink, Link, Track, assert_done, assert_failed,
                     assert_no_leftovers, assert_sheet, full_path, populate,
                     run, scratch, snapshot, track_file)
from platforms import require, shown_path
from test_pattern import sheet_of_plain_run, titled

ALBUM = {
    "01.mpc": track_file(title="One", artist="Ann", track="1"),
    "02.mpc": track_file(title="Two", artist="Ann", track="2"),
}
TRACKS = [Track("01.mpc", "One", "Ann"), Track("02.mpc", "Two", "Ann")]
OLD = b"REM edited by hand\n"


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class KeepOnFailureTest(unittest.TestCase):
    def test_a_failed_run_leaves_the_old_sheet_alone(self):
        cases = {
            "scan fails": ({"03.mpc": b""},
                           "Failed to read tags from '03.mpc'"),
            "missing track": ({"03.mpc": track_file(title="x")},
                              "Invalid or missing track numbers."),
            # Two blocks are written before track 3 turns out missing.
            "gap in tracks": ({"04.mpc": track_file(track="4")},
                              "Invalid track numbers."),
        }
        for label, (extra, message) in cases.items():
            for name in ("album.cue", "out/album.cue"):
                with self.subTest(label, name=name), scratch() as d:
                    populate(d, {**ALBUM, **extra, name: OLD})
                    os.chmod(d / name, 0o640)
                    before = snapshot(d)
                    assert_failed(self, run(d, name), [message])
                    self.assertEqual(snapshot(d), before)

    def test_a_failed_run_makes_no_sheet_beside_others(self):
        with scratch() as d:
            populate(d, {"03.mpc": b"", "out/keep": b""})
            assert_failed(self, run(d, "out/album.cue"),
                          ["Failed to read tags from '03.mpc'"])
            assert_no_leftovers(self, d / "out", ["keep"])

    def test_a_failed_write_is_reported_and_keeps_the_old_sheet(self):
        # The sheet cannot grow past a few bytes; its writes fail with EFBIG
        # instead of a signal.
        require("rlimits")

        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (len(OLD), len(OLD)))
        for old in (None, OLD):
            with self.subTest(old=old), scratch() as d:
                populate(d, ALBUM if old is None else {**ALBUM, "album.cue": old})
                before = snapshot(d)
                assert_failed(self, run(d, "album.cue", setup=small_files),
                              ["Failed to write 'album.cue'"])
                self.assertEqual(snapshot(d), before)


class ReplaceTest(unittest.TestCase):
    def test_an_existing_sheet_is_replaced(self):
        # The old sheet is longer than the new one: none of it may remain.
        for name in ("album.cue", "out/album.cue"):
            with self.subTest(name=name), scratch() as d:
                populate(d, {**ALBUM, name: OLD * 200})
                before = snapshot(d)
                assert_done(self, run(d, name))
                assert_sheet(self, d / name, "Ann", None, TRACKS)
                self.assertEqual(snapshot(d).keys(), before.keys())

    def test_permission_bits(self):
        require("modes")
        # (mode of the existing sheet or None, umask, expected mode)
        cases = [
            (None, 0o022, 0o644),
            (None, 0o077, 0o600),
            (None, 0o000, 0o666),
            (0o600, 0o022, 0o600),
            (0o604, 0o077, 0o604),
            (0o755, 0o022, 0o755),
        ]
        for old_mode, umask, expected in cases:
            with self.subTest(old_mode=old_mode, umask=oct(umask)), scratch() as d:
                populate(d, ALBUM)
                if old_mode is not None:
                    populate(d, {"album.cue": OLD})
                    os.chmod(d / "album.cue", old_mode)
                assert_done(self, run(d, "album.cue", umask=umask))
                assert_sheet(self, d / "album.cue", "Ann", None, TRACKS)
                self.assertEqual(oct(mode(d / "album.cue")), oct(expected))
                assert_no_leftovers(self, d, [*ALBUM, "album.cue"])

    def test_a_link_stays_a_link(self):
        # The sheet is written where the link leads, also to a file yet to
        # be made in another folder, and nothing is left beside the link.
        for target, old in (("real.cue", OLD), ("sheets/real.cue", OLD),
                            ("sheets/made.cue", None)):
            with self.subTest(target=target), scratch() as d:
                there = {target: old} if old else {"sheets": DIR}
                populate(d, {**ALBUM, **there, "album.cue": Link(target)})
                if old:
                    os.chmod(d / target, 0o600)
                before = snapshot(d)
                assert_done(self, run(d, "album.cue"))
                self.assertEqual(os.readlink(d / "album.cue"), target)
                assert_sheet(self, d / target, "Ann", None, TRACKS)
                if old:
                    self.assertEqual(oct(mode(d / target)), oct(0o600))
                self.assertEqual(snapshot(d).keys(), before.keys() | {target})


    def test_a_chain_of_links_is_followed_so_far(self):
        # A sheet name is followed link by link to the file the sheet goes
        # to, 39 links at most: a longer chain, or one that loops, is
        # refused before the scan, as a path the system gives up on.
        def chain(links, last):
            names = ["album.cue"] + [f"link{i:02d}.cue" for i in range(1, links)]
            return {name: Link(after) for name, after in
                    zip(names, names[1:] + [last])}
        cases = [("39 links", chain(39, "real.cue"), True),
                 ("40 links", chain(40, "real.cue"), False),
                 ("a loop", chain(2, "album.cue"), False)]
        for label, links, written in cases:
            with self.subTest(label), scratch() as d:
                populate(d, {**ALBUM, "real.cue": OLD, **links})
                before = snapshot(d)
                result = run(d, "album.cue")
                after = snapshot(d)
                if written:
                    assert_done(self, result)
                    assert_sheet(self, d / "real.cue", "Ann", None, TRACKS)
                else:
                    assert_failed(self, result,
                                  ["Failed to create 'album.cue'"])
                    self.assertEqual(after["real.cue"], before["real.cue"])
                # The links stay as they were either way.
                del before["real.cue"], after["real.cue"]
                self.assertEqual(after, before)


class TrackFileTest(unittest.TestCase):
    def test_a_track_file_is_never_the_sheet(self):
        # Tracks 1 and 3: the track checks would fail too, but the name is
        # refused first. Each name reaches 01.mpc or 03.mpc; None stands for
        # the full path of 01.mpc.
        layout = {"01.mpc": track_file(title="One", track="1"),
                  "03.mpc": track_file(title="Three", track="3")}
        cases = [
            ("01.mpc", {}, None),
            ("./01.mpc", {}, None),
            (None, {}, None),
            ("03.mpc", {}, None),
            ("hard.cue", {"hard.cue": HardLink("01.mpc")}, None),
            ("link.cue", {"link.cue": Link("01.mpc")}, None),
            ("01.MPC", {}, "folded_names"),
        ]
        for name, extra, feature in cases:
            with self.subTest(name=name), scratch() as d:
                if feature:
                    require(feature)
                populate(d, {**layout, **extra})
                name = name or full_path(d, "01.mpc")
                before = snapshot(d)
                assert_failed(self, run(d, name),
                              [f"Not overwriting track file '{name}'"])
                self.assertEqual(snapshot(d), before)

    def test_audio_of_any_album_is_never_the_sheet(self):
        # A name that reaches a file of Musepack audio, the album's own or
        # another's, is refused after the scan: by the file's name (the one
        # given, or the one at the end of its links) or by its first bytes.
        bonus = track_file(title="T", album="Bonus", track="1")
        id3v2 = b"ID3\x04\x00\x00\x00\x00\x00\x05" + bytes(5)
        cases = [
            ("Blue.cue", {"Blue.cue": Link("Bonus/01 t.mpc")}),
            ("Blue.cue", {"Blue.cue": Link("mid.cue"),
                          "mid.cue": Link("Bonus/01 t.mpc")}),
            ("Blue.cue", {"Blue.cue": HardLink("Bonus/01 t.mpc")}),
            ("Bonus/01 t.mpc", {}),
            # Names a scan reads as tracks, whatever the file holds.
            ("out/old.MPC", {"out/old.MPC": OLD}),
            ("out/old.mp+", {"out/old.mp+": OLD}),
            ("link.cue", {"link.cue": Link("out/old.Mp+"),
                          "out/old.Mp+": OLD}),
            # Bytes that begin a stream, whatever the name.
            ("sv8.cue", {"sv8.cue": b"MPCK" + OLD}),
            ("sv7.cue", {"sv7.cue": b"MP+\x07" + OLD}),
            ("tagged.cue", {"tagged.cue": id3v2 + b"MPCK" + OLD}),
            ("stacked.cue", {"stacked.cue": id3v2 + id3v2 + b"MPCK" + OLD}),
            # A link whose end a scan would take for a track, with nothing
            # there yet: the sheet would make a track file no one named.
            ("new.cue", {"new.cue": Link("Bonus.mpc")}),
            ("new.cue", {"new.cue": Link("Bonus/02 t.MP+")}),
        ]
        for name, extra in cases:
            with self.subTest(name=name, extra=sorted(extra)), scratch() as d:
                populate(d, {**ALBUM, "Bonus/01 t.mpc": bonus, **extra})
                before = snapshot(d)
                assert_failed(self, run(d, name),
                              [f"Not overwriting track file '{name}'"])
                self.assertEqual(snapshot(d), before)

    def test_a_pattern_that_reaches_another_albums_track(self):
        # In a library named by --pattern, Blue's sheet name leads to the
        # track of the album inside it: Blue fails, and Bonus, whose track
        # is whole, gets its sheet.
        bonus = titled("Bonus")
        for link in (Link, HardLink):
            with self.subTest(link=link.__name__), scratch() as d:
                populate(d, {**titled("Blue"),
                             **{f"Bonus/{n}": b for n, b in bonus.items()},
                             "Blue.cue": link("Bonus/01.mpc")})
                track = (d / "Bonus/01.mpc").read_bytes()
                result = run(d, "--recursive", "--pattern", "{album}.cue")
                assert_failed(self, result, [
                    ".: Not overwriting track file 'Blue.cue'",
                    f"{shown_path('Bonus')}: Done."])
                self.assertEqual((d / "Bonus/01.mpc").read_bytes(), track)
                self.assertEqual((d / "Bonus/Bonus.cue").read_bytes(),
                                 sheet_of_plain_run(self, bonus))

    def test_a_sheet_named_like_a_track_file_is_not_scanned(self):
        # The sheet comes into being under its name only when it is
        # complete, so the scan for "all.mpc" does not meet it; a second
        # name in the same run does, finds it tagless and fails, leaving the
        # first sheet in place.
        with scratch() as d:
            populate(d, ALBUM)
            assert_done(self, run(d, "all.mpc"))
            assert_sheet(self, d / "all.mpc", "Ann", None, TRACKS)
            first = (d / "all.mpc").read_bytes()
            assert_failed(self, run(d, "x.cue", "all.mpc"),
                          ["Failed to read tags from 'all.mpc'"] * 2)
            self.assertEqual((d / "all.mpc").read_bytes(), first)
            assert_no_leftovers(self, d, [*ALBUM, "all.mpc"])


if __name__ == "__main__":
    unittest.main()
