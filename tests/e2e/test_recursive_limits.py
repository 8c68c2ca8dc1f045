"""--recursive under the limits a user or a service may set: too little
address space (ulimit -v) or too few open files (ulimit -n) for the default
pool must cost speed, never albums. Each run must print what a run with one
album at a time prints, and leave no temporary file."""
import os
import resource
import unittest

from harness import BIN, populate, run, scratch, track_file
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


def sanitized():
    """Whether the program is built with a sanitizer, which reserves far
    more address space than any such limit leaves."""
    with open(BIN, "rb") as program:
        content = program.read()
    return b"__asan_init" in content or b"__tsan_init" in content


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


if __name__ == "__main__":
    unittest.main()
