"""Full paths in FILE lines, and the plain name when the full one is too long."""
import os
import unittest

from harness import (PATH_LIMIT, Track, assert_done, assert_sheet, full_path,
                     run, scratch, track_file)
from platforms import require


def deep_directory(base, length):
    """Make a directory below `base` whose path is `length` bytes long."""
    path = str(base)
    while len(path) + 1 + 200 <= length:
        path += "/" + "d" * 200
    path += "/" + "e" * (length - len(path) - 1)
    os.makedirs(path)
    return path


class FullPathTest(unittest.TestCase):
    def test_the_limit_counts_the_terminating_nul(self):
        require("long_paths")
        with scratch() as d:
            cwd = deep_directory(d, 3950)
            room = PATH_LIMIT - len(full_path(cwd, "")) - 1
            fits = "a" * (room - 4) + ".mpc"          # exactly the limit
            too_long = "b" * (room - 3) + ".mpc"      # one byte beyond
            self.assertEqual(len(full_path(cwd, fits)) + 1, PATH_LIMIT)
            # The full paths of these files are too long to be opened from
            # here, so they are made relative to their directory.
            directory = os.open(cwd, os.O_RDONLY | os.O_DIRECTORY)
            try:
                for name, track in ((fits, "1"), (too_long, "2")):
                    fd = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644,
                                 dir_fd=directory)
                    os.write(fd, track_file(title=name[0], track=track))
                    os.close(fd)
            finally:
                os.close(directory)
            for args in (["-f", "album.cue"], ["album.cue"]):
                with self.subTest(args=args):
                    assert_done(self, run(cwd, *args))
                    first = full_path(cwd, fits) if "-f" in args else fits
                    assert_sheet(self, os.path.join(cwd, "album.cue"), None,
                                 None, [Track(first, "a"), Track(too_long, "b")])


if __name__ == "__main__":
    unittest.main()
