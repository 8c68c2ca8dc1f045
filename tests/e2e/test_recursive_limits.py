"""--recursive under the limits a user or a service may set: too little
address space (ulimit -v) or too few open files (ulimit -n) for the default
pool must cost speed, never albums. Each run must print what a run with one
album at a time prints, and leave no temporary file; under a limit at which
a run inside each album works, a library of any depth or size gets every
sheet, and running out of memory is never blamed on a file or a folder."""
import os
import resource
import subprocess
import time
import unittest

from fault_conditions import sanitized
from harness import (BIN, TIMEOUT, ape_tag, mpc, populate, run, scratch,
                     track_file)
from platforms import NAME

# 120 albums of three tracks under twelve artists, every tenth one broken.
LIBRARY = {}
for number in range(120):
    folder = f"Artist {number % 12}/Album {number}"
    for track in (1, 2, 3):
        LIBRARY[f"{folder}/{track}.mpc"] = (
            b"" if number % 10 == 0 and track == 2 else
            track_file(title=f"t{track}", artist="Ann", album=str(number),
                       track=str(track)))


# 40 levels, each with two albums (a, z) beside the next level, and an
# album at the bottom: 81 albums, the walk's way to z past all of the
# levels below.
DEEP = {}
for level in range(41):
    top = "n/" * level
    if level == 40:
        DEEP[f"{top}1.mpc"] = track_file(title="d", track="1")
    else:
        for side in "az":
            DEEP[f"{top}{side}/1.mpc"] = track_file(title=side, track="1")


def limited(which, value):
    """A child setup that lowers one limit, soft and hard."""
    return lambda: resource.setrlimit(which, (value, value))


class LimitTest(unittest.TestCase):
    def setUp(self):
        if NAME != "linux" or os.environ.get("VELUMIR_WRAPPER"):
            raise unittest.SkipTest("POSIX limits on the program itself")

    def test_a_low_limit_costs_no_album(self):
        cases = [("open files", limited(resource.RLIMIT_NOFILE, 32))]
        if not sanitized():
            cases.append(("address space",
                          limited(resource.RLIMIT_AS, 200_000 * 1024)))
        with scratch() as d:
            populate(d, LIBRARY)
            serial = run(d, "--recursive", "--jobs=1", "album.cue")
            self.assertEqual(len(serial.lines), 120)
            for label, setup in cases:
                for attempt in range(3):
                    with self.subTest(label, attempt=attempt):
                        result = run(d, "--recursive", "album.cue",
                                     setup=setup)
                        self.assertEqual(result.stderr, b"")
                        self.assertEqual((result.status, result.lines),
                                         (serial.status, serial.lines))
                        left = [os.path.join(top, name)
                                for top, _, names in os.walk(d)
                                for name in names
                                if name.startswith(".velumir-")]
                        self.assertEqual(left, [])

    def assert_as_unlimited(self, d, runs):
        """Each (label, args, setup) of `runs` prints what the unlimited
        run with one album at a time printed, and every album got its
        sheet."""
        unlimited = run(d, "--recursive", "--jobs=1", "album.cue")
        for label, args, setup in runs:
            with self.subTest(label):
                result = run(d, "--recursive", *args, "album.cue",
                             setup=setup)
                self.assertEqual(result.stderr, b"")
                self.assertEqual((result.status, result.lines),
                                 (unlimited.status, unlimited.lines))
        return unlimited

    def test_open_files_at_any_depth(self):
        # Every album below works alone under each of these limits.
        with scratch() as d:
            populate(d, DEEP)
            runs = [(f"{n} open files{' one job' if args else ''}", args,
                     limited(resource.RLIMIT_NOFILE, n))
                    for n, args in [(8, ("--jobs=1",)), (16, ("--jobs=1",)),
                                    (16, ()), (32, ())]]
            unlimited = self.assert_as_unlimited(d, runs)
            self.assertEqual(len(unlimited.lines), 81)
            self.assertTrue(all(line.endswith(": Done.")
                                for line in unlimited.lines))

    def test_memory_that_runs_out_in_a_tag(self):
        # Alone, the album of 3,000 tracks with titles of 3,000 letters
        # runs out of memory under these limits as it reads the tags (or
        # makes the sheet of them), and says so; a walk must say the same,
        # not blame a sound file.
        if sanitized():
            self.skipTest("sanitizers reserve more address space than the "
                          "limit leaves")
        with scratch() as d:
            populate(d, {f"big/{n:06} Se\u00f1al.mpc": mpc(ape_tag(
                [("Title", f"t{n}" + "c" * 3000), ("Artist", "Ann"),
                 ("Track", str(n))])) for n in range(1, 3001)})
            for kb in (8_000, 12_000):
                setup = limited(resource.RLIMIT_AS, kb * 1024)
                with self.subTest(kb=kb):
                    inside = run(d / "big", "album.cue", setup=setup)
                    self.assertEqual(inside.lines,
                                     ["Memory allocation failed."])
                for args in (("--jobs=1",), ()):
                    with self.subTest(kb=kb, args=args):
                        result = run(d, "--recursive", *args, "album.cue",
                                     setup=setup)
                        self.assertEqual(result.lines,
                                         ["big: Memory allocation failed."])

    def test_memory_that_runs_out_before_any_album(self):
        # Just above what the program needs to be loaded, memory runs out
        # as the arguments are read: the run says so and fails, for every
        # request, and never ends by a signal.
        if sanitized():
            self.skipTest("sanitizers reserve more address space than the "
                          "limit leaves")
        with scratch() as d:
            populate(d, {"1.mpc": track_file(title="t", track="1")})
            for kb in range(3_800, 4_400, 20):
                for args in (("--version",), ("-rq", "album.cue"), ("album.cue",)):
                    with self.subTest(kb=kb, args=args):
                        result = run(d, *args, setup=limited(resource.RLIMIT_AS, kb * 1024))
                        # 127: the loader itself found no room.
                        self.assertIn(result.status, (0, 127, 255), result)
                        if result.status == 255:
                            self.assertTrue(result.lines and all(
                                line.endswith("Memory allocation failed.") for line in result.lines), result)

    def test_memory_for_the_pool(self):
        # 120 albums of five tracks, each of which works alone under these
        # limits: the pool may be slower there, but loses none.
        if sanitized():
            self.skipTest("sanitizers reserve more address space than the "
                          "limit leaves")
        with scratch() as d:
            populate(d, {f"Album {a}/{t}.mpc": track_file(
                title=f"t{t}", artist="Ann", album=str(a), track=str(t))
                for a in range(120) for t in range(1, 6)})
            limits = [limited(resource.RLIMIT_AS, kb * 1024)
                      for kb in (4_000, 8_000, 12_000, 20_000, 40_000)]
            for setup in limits:
                self.assertEqual(run(d / "Album 7", "album.cue",
                                     setup=setup).lines, ["Done."])
            unlimited = self.assert_as_unlimited(
                d, [(f"address space, limit {n}", (), setup)
                    for n, setup in enumerate(limits)])
            self.assertEqual(len(unlimited.lines), 120)

    def assert_each_album_room(self, cases):
        """Each (label, layout, limits, runs) of `cases`: under each limit
        a run inside the last album works, and each walk of `runs` prints
        what the unlimited run with one album at a time printed."""
        if sanitized():
            self.skipTest("sanitizers reserve more address space than the "
                          "limit leaves")
        for label, layout, limits, runs in cases:
            with scratch() as d:
                populate(d, layout)
                for kb in limits:
                    setup = limited(resource.RLIMIT_AS, kb * 1024)
                    inside = run(d / sorted(layout)[-1].rsplit("/", 1)[0],
                                 "album.cue", setup=setup)
                    self.assertEqual(inside.lines, ["Done."], (label, kb))
                    self.assert_as_unlimited(
                        d, [(f"{label}, limit {kb}, {args}", args, setup)
                            for args in runs])

    def test_memory_of_the_walk_beside_each_album(self):
        # The walk's own bookkeeping (a wide listing, a deep chain, the
        # worker's stack) must leave each album, tried alone, the room a
        # run inside it has: 400 folders side by side, 45 levels of two
        # albums. Running short is never "No albums found." nor a folder
        # that cannot be read, and no folder goes without a line.
        wide = {f"a{a:03}/{t} t.mpc": track_file(
            title="T", album=f"W{a}", artist="A", track=str(t))
            for a in range(400) for t in (1, 2)}
        deep = {f"{'d/' * level}{side}/{t}.mpc": track_file(
            title="T", album=f"A{level}", artist="A", track=str(t))
            for level in range(45) for side in ("s0", "s1") for t in (1, 2)}
        self.assert_each_album_room([
            ("wide", wide, (4_250, 5_000), [()]),
            ("deep", deep, (4_500, 5_000), [("--jobs=1",), ()])])

    def test_memory_the_pool_freed(self):
        # Albums whose tags take some 50 MB to read, under a limit a
        # little above: what the pool's threads freed must be the album's
        # when it is tried alone.
        big = {f"a{a}/{t}.mpc": mpc(ape_tag(
            [("Track", str(t)), ("Title", "x" * (4 << 20)), ("Album", "Big"),
             ("Artist", "A"), ("Comment", "c" * (4 << 20))]))
            for a in range(12) for t in (1, 2)}
        self.assert_each_album_room([("big tags", big, (60_000,),
                                      [(), ()])])

    def test_no_stack_costs_an_album(self):
        # Six albums of three tracks with 1.2 MB titles: under the least
        # address space in which one works alone (halved down to 16 KiB)
        # and a little more, a library run writes every sheet, with one
        # job as with a pool. Threads' stacks, which the limit counts
        # whole, must not take what the albums need.
        if sanitized():
            self.skipTest("sanitizers reserve more address space than the "
                          "limit leaves")
        layout = {f"a{a}/{t}.mpc": mpc(ape_tag(
            [("Track", str(t)), ("Title", "x" * 1_200_000), ("Album", "B"),
             ("Artist", "A")])) for a in range(6) for t in (1, 2, 3)}
        with scratch() as d:
            populate(d, layout)

            def alone(kb):
                return run(d / "a5", "album.cue", setup=limited(
                    resource.RLIMIT_AS, kb * 1024)).lines == ["Done."]
            low, high = 1_000, 256_000
            self.assertTrue(alone(high))
            while high - low > 16:
                middle = (low + high) // 2
                low, high = (low, middle) if alone(middle) else (middle, high)
            setup = limited(resource.RLIMIT_AS, (high + 64) * 1024)
            unlimited = self.assert_as_unlimited(
                d, [(f"{high + 64} KiB, {args}", args, setup)
                    for args in (("--jobs=1",), ())])
            self.assertEqual(len(unlimited.lines), 6)

    def test_a_rename_under_an_ordinary_limit(self):
        # 1,024 open files leave the pool room for every folder of this
        # chain of 30 levels: the walk holds them all until their
        # subfolders are open, so that a folder above it renamed while the
        # run is below does not matter (the tracks' 1 MiB tags make the run
        # last long enough to be caught below).
        layout = {f"{'d/' * level}{side}/{track}.mpc": mpc(ape_tag(
            [("Title", side), ("Track", str(track)),
             ("Comment", "c" * (1 << 20))]))
            for level in range(30) for side in "abc" for track in (1, 2)}
        with scratch() as d:
            populate(d, layout)
            run_ = subprocess.Popen(
                [BIN, "--recursive", "--jobs=2", "album.cue"], cwd=d,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                preexec_fn=limited(resource.RLIMIT_NOFILE, 1024))
            below = d.joinpath(*["d"] * 8, "a", "album.cue")
            deadline = time.monotonic() + TIMEOUT
            while not below.exists() and run_.poll() is None and \
                    time.monotonic() < deadline:
                time.sleep(0.005)
            above = d.joinpath(*["d"] * 5)
            os.rename(above, above.with_name("x"))
            out, err = run_.communicate(timeout=TIMEOUT)
            self.assertEqual(err, b"")
            lines = out.decode().splitlines()
            self.assertEqual((run_.returncode, len(lines)), (0, 90))
            self.assertTrue(all(line.endswith(": Done.") for line in lines),
                            lines)

if __name__ == "__main__":
    unittest.main()
