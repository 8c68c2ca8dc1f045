"""--extended and ReplayGain, read back by the real readers.

Albums of tones encoded by mpcenc and levelled by mpcgain carry their gains
in the stream header, where mutagen's Musepack reader finds them too; the
REPLAYGAIN_ items that mutagen or TagLib write win over the header. The
sheet must be the expected one byte for byte, every reader must report what
it says (extended_albums.check_readers), and without --extended the same
files give today's sheet.
"""
import functools
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

from mutagen.apev2 import APEv2
from mutagen.musepack import Musepack

import extended_albums
from extended_albums import Sheet, album_directory, check_directory

# The encoded track and the MPD of the player tests, once for the module.
setUpModule = extended_albums.setUpModule
tearDownModule = extended_albums.tearDownModule

# mutagen divides a header's peak by 65535; libmpcdec, and so the sheet, by
# 32768, one 16-bit step, so that full scale is 1.
PEAK_SCALE = 65535 / 32768
TONES = ((440, 0.5), (1000, 0.9), (220, 0.2))  # Hz, part of full scale


@functools.cache
def levelled_tracks(count):
    """The bytes of the first `count` TONES, encoded by mpcenc and levelled
    together by mpcgain (its album values span them all)."""
    with tempfile.TemporaryDirectory() as scratch:
        names = []
        for n, (hz, volume) in enumerate(TONES[:count], 1):
            wav, name = Path(scratch, f"{n}.wav"), f"{n}.mpc"
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                            wav, "synth", "0.5", "sine", str(hz), "vol",
                            str(volume)], check=True, stdin=subprocess.DEVNULL)
            subprocess.run(["mpcenc", "--silent", "--thumb", wav,
                            Path(scratch, name)], check=True,
                           stdin=subprocess.DEVNULL)
            names.append(name)
        subprocess.run(["mpcgain", *names], cwd=scratch, check=True,
                       capture_output=True, stdin=subprocess.DEVNULL)
        return [Path(scratch, name).read_bytes() for name in names]


def write_tagged(directory, tracks, items):
    """Files 01.mpc... of `tracks` (bytes), each tagged by mutagen with
    Title "Tone n", Artist, Album and Track, and its own `items`."""
    names = []
    for n, (track, own) in enumerate(zip(tracks, items), 1):
        path = directory / f"{n:02}.mpc"
        path.write_bytes(track)
        tag = APEv2()
        tag.update({"Title": f"Tone {n}", "Artist": "Ann", "Album": "Tones",
                    "Track": str(n), **own})
        tag.save(path)
        names.append(path.name)
    return names


def gain(value):
    return f"{value:+.2f} dB"


def track_block(n, *gains):
    return (f"{n:02}.mpc", f'TITLE "Tone {n}"', 'PERFORMER "Ann"',
            *[f"REM REPLAYGAIN_TRACK_{name} {value}"
              for name, value in zip(("GAIN", "PEAK"), gains) if value])


def header_lines(info, scope, prefix):
    """The lines of mutagen's values for `scope` ("title" or "album"),
    those it has."""
    value = getattr(info, f"{scope}_gain", None)
    peak = getattr(info, f"{scope}_peak", None)
    return [f"{prefix}_{name} {text}" for name, text in
            (("GAIN", value is not None and gain(value)),
             ("PEAK", peak is not None and f"{peak * PEAK_SCALE:.6f}")) if text]


class ReplayGainTest(unittest.TestCase):
    def test_header_values_as_mutagen_reads_them(self):
        # Levelled together, the tracks share mpcgain's album values; a
        # track that mpcgain never saw has none, so the album has none.
        for levelled, plain in ((3, 0), (2, 1)):
            with self.subTest(levelled=levelled, plain=plain):
                directory = album_directory()
                tracks = levelled_tracks(levelled)
                tracks = tracks + [extended_albums.test_players.TRACK] * plain
                names = write_tagged(directory, tracks, [{}] * len(tracks))
                infos = [Musepack(directory / name).info for name in names]
                self.assertTrue(all(hasattr(i, "title_gain")
                                    for i in infos[:levelled]))
                disc = [] if plain else header_lines(
                    infos[0], "album", "REM REPLAYGAIN_ALBUM")
                blocks = [(f"{n:02}.mpc", f'TITLE "Tone {n}"',
                           'PERFORMER "Ann"', *header_lines(
                               info, "title", "REM REPLAYGAIN_TRACK"))
                          for n, info in enumerate(infos, 1)]
                check_directory(self, directory, Sheet(
                    [*disc, 'PERFORMER "Ann"', 'TITLE "Tones"'], blocks))

    def test_items_win_over_the_header(self):
        # Items in the forms taggers write, keys in any case. A file whose
        # items hold any ReplayGain takes none from its header: 03's album
        # gain is no number and its peaks are missing, so the album has no
        # values and 03 has its track gain alone.
        tracks = levelled_tracks(3)
        agreeing = [
            {"REPLAYGAIN_TRACK_GAIN": "-7.89 dB",
             "REPLAYGAIN_TRACK_PEAK": "0.991394",
             "REPLAYGAIN_ALBUM_GAIN": "-9.55 dB", "REPLAYGAIN_ALBUM_PEAK": "1"},
            {"replaygain_track_gain": "+1.5 dB", "Replaygain_Track_Peak": "0.5",
             "REPLAYGAIN_ALBUM_GAIN": "-9.55",
             "REPLAYGAIN_ALBUM_PEAK": "1.000000"}]
        cases = (
            (agreeing, ["REM REPLAYGAIN_ALBUM_GAIN -9.55 dB",
                        "REM REPLAYGAIN_ALBUM_PEAK 1.000000"],
             [("-7.89 dB", "0.991394"), ("+1.50 dB", "0.500000")]),
            (agreeing + [{"REPLAYGAIN_TRACK_GAIN": "-4 dB",
                          "REPLAYGAIN_ALBUM_GAIN": "loud"}], [],
             [("-7.89 dB", "0.991394"), ("+1.50 dB", "0.500000"),
              ("-4.00 dB", None)]),
            ([{"REPLAYGAIN_TRACK_GAIN": "-99 dB",
               "REPLAYGAIN_TRACK_PEAK": "-0.5"}], [], [(None, None)]),
        )
        for items, disc, gains in cases:
            with self.subTest(items=items):
                directory = album_directory()
                write_tagged(directory, tracks, items)
                check_directory(self, directory, Sheet(
                    [*disc, 'PERFORMER "Ann"', 'TITLE "Tones"'],
                    [track_block(n, *pair) for n, pair in enumerate(gains, 1)]))

    def test_tagged_through_taglib(self):
        # TagLib adds the items to the APE tag of a track without any
        # ReplayGain of its own.
        tagger = os.environ.get("VELUMIR_TAGLIB_TAGGER")
        if not tagger:
            self.skipTest("TagLib (pkg-config taglib) was not found at "
                          "configure time, so there is no tagger")
        directory = album_directory()
        track = extended_albums.test_players.TRACK
        names = write_tagged(directory, [track, track], [{}, {}])
        for name, track_gain in zip(names, ("-6.54 dB", "+0.25")):
            subprocess.run([tagger, directory / name, "Tone", "Ann",
                            f"REPLAYGAIN_TRACK_GAIN={track_gain}",
                            "REPLAYGAIN_TRACK_PEAK=0.812345",
                            "replaygain_album_gain=-7 dB",
                            "REPLAYGAIN_ALBUM_PEAK=0.9"], check=True)
        check_directory(self, directory, Sheet(
            ["REM REPLAYGAIN_ALBUM_GAIN -7.00 dB",
             "REM REPLAYGAIN_ALBUM_PEAK 0.900000", 'PERFORMER "Ann"',
             'TITLE "Tones"'],
            [(name, 'TITLE "Tone"', 'PERFORMER "Ann"',
              f"REM REPLAYGAIN_TRACK_GAIN {value}",
              "REM REPLAYGAIN_TRACK_PEAK 0.812345")
             for name, value in zip(names, ("-6.54 dB", "+0.25 dB"))]))


if __name__ == "__main__":
    unittest.main()
