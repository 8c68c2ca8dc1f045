#!/usr/bin/python3
"""Makes a chain of DEPTH folders, each named with 255 letters, below ROOT,
with a one-track album at the bottom: the deepest tree a library walk can
be given, whose paths grow far beyond what a single path may hold.

    make_deep_tree.py DEPTH ROOT
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
os.environ.setdefault("VELUMIR_BIN", "velumir")  # the helpers below need no program
from harness import track_file  # noqa: E402


def main(depth, root):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    # Each level through the one before: no path this long could be opened.
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(depth):
        os.mkdir("d" * 255, dir_fd=fd)
        inner = os.open("d" * 255, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    track = os.open("1.mpc", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
    os.write(track, track_file(title="Deep", track="1"))
    os.close(track)
    os.close(fd)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
