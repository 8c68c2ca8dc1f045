"""What the tests that play sheets share: one short track, encoded by
mpcenc, whose copies make the albums (mpv and MPD play what a sheet names,
so the tracks are real Musepack audio), and an MPD for the module."""
import os
import pathlib
import subprocess
import tempfile

from mutagen.musepack import Musepack

from mpd_reader import Mpd


def encode_track():
    """The bytes of a 0.3-second track, untagged, and its length in seconds
    as mutagen reads it from the stream."""
    with tempfile.TemporaryDirectory() as scratch:
        wav, mpc = (os.path.join(scratch, name) for name in ("t.wav", "t.mpc"))
        for command in (["sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                         wav, "synth", "0.3", "sine", "0"],
                        ["mpcenc", "--silent", "--thumb", wav, mpc]):
            subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
        return pathlib.Path(mpc).read_bytes(), Musepack(mpc).info.length


def start():
    """The encoded track, its length and a started MPD."""
    track, seconds = encode_track()
    return track, seconds, Mpd().__enter__()


def stop(mpd):
    if mpd is not None:
        mpd.__exit__(None, None, None)


def album_directory(mpd, *below, name="album"):
    """A fresh directory inside MPD's music directory, or the path `below`
    made inside one."""
    directory = pathlib.Path(tempfile.mkdtemp(prefix=f"{name}-", dir=mpd.music))
    directory = directory.joinpath(*below)
    directory.mkdir(parents=True, exist_ok=True)
    return directory
