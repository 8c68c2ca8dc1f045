"""MPD as a reader of sheets (readers.py has the others and the limits)."""
import pathlib

from mpd_daemon import MpdDaemon
from readers import REJECTED, Reading, _check_numbers, _need


class Mpd(MpdDaemon):
    """MPD as a reader: the songs its cue playlist plugin makes of a sheet
    in its music directory."""

    def __enter__(self):
        _need("mpd", "mpd")
        return super().__enter__()

    def songs(self, path):
        """The songs MPD makes of the sheet at `path` (in the music
        directory), each a dict of its fields, or REJECTED."""
        relative = pathlib.Path(path).relative_to(self.music)
        self.update(relative.parent)
        pairs = self.command("lsinfo", relative)
        if pairs is None:
            return REJECTED
        songs = []
        for key, value in pairs:
            if key == "file":
                songs.append({})
            songs[-1].setdefault(key, value)
        return songs

    def durations(self, path):
        """The length in seconds MPD decoded for each song of the sheet at
        `path`, None for a song it did not decode."""
        songs = self.songs(path)
        if songs == REJECTED:
            return songs
        return [song.get("duration") and float(song["duration"])
                for song in songs]

    def __call__(self, path):
        """What MPD reports of the sheet at `path`: the disc's performer
        (AlbumArtist) and title (Album), each song's Artist and Title."""
        songs = self.songs(path)
        if songs == REJECTED or not songs:
            return REJECTED
        _check_numbers([song.get("track", b"0") for song in songs], "MPD")
        disc = {(song.get("albumartist"), song.get("album")) for song in songs}
        if len(disc) != 1:
            raise AssertionError(f"MPD gave the songs different discs: {disc}")
        (performer, title), = disc
        return Reading(len(songs), performer, title,
                       [(song.get("artist"), song.get("title"))
                        for song in songs])
