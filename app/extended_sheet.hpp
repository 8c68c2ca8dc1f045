#pragma once
// The lines an extended sheet adds to the plain one, as other cue writers
// give them and players read them: the album artist as the sheet's
// performer, genre, date and comment (once for the album where every track
// shares one, else per track), the disc's number and the number of discs,
// the catalog number, each track's composer and ISRC, and the ReplayGain
// of the album and of each track.
#include "app/album_facts.hpp"
#include "app/sheet_lines.hpp"
#include "app/track_list.hpp"

// The album's lines before its PERFORMER and TITLE. `set_discs` is the
// number of discs of a set in one folder, all of which the sheet holds, or
// 0 for a single disc.
void append_album_lines(SheetText& out, const AlbumFacts& album, unsigned set_discs);

// A track's lines after its TITLE and PERFORMER.
void append_track_lines(SheetText& out, const AlbumFacts& album, const TrackEntry& track);
