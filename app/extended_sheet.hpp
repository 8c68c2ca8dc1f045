#pragma once
// The lines an extended sheet adds to the plain one, as other cue writers
// give them and players read them: the album artist as the disc's
// performer, genre, date and comment (once for the disc where every track
// shares one, else per track), the disc's number and the number of discs,
// the catalog number, and each track's composer and ISRC.
#include <string>
#include <vector>

#include "app/sheet_lines.hpp"
#include "app/track_list.hpp"

// A text that every track shares goes on the disc; otherwise each track
// that has one gets its own.
struct SharedText {
    const char* TagSet::*field;
    const char* disc = nullptr;
};

struct ExtendedSheet {
    const char* album_artist = nullptr;  // where every file that names one agrees
    SharedText genre{&TagSet::genre};
    SharedText date{&TagSet::year};
    SharedText comment{&TagSet::comment};
    unsigned disc_number = 0;  // 0: no line
    unsigned total_discs = 0;
    const char* catalog = nullptr;
};

// Gathers what the tracks, in sheet order, have in common. `set_discs` is
// the number of discs of a set in one folder, or 0 for a single disc.
void describe_extended(const std::vector<const TrackEntry*>& order, unsigned set_discs, ExtendedSheet& sheet);

// The disc's lines before its PERFORMER and TITLE.
void append_disc_lines(SheetText& out, const ExtendedSheet& sheet);

// A track's lines after its TITLE and PERFORMER.
void append_track_lines(SheetText& out, const ExtendedSheet& sheet, const TagSet& tags);
