#pragma once
// What an album's files agree on: the facts of the album as a whole, as
// opposed to those of one track. The extended sheet gives them their lines
// and a --pattern its fields, so that a sheet and its name say the same.
//
// "Disc" here is always a physical disc: the one disc of several that an
// album's folder holds. A text that every track shares belongs to the album
// as a whole, whatever discs it spans.
#include <vector>

#include "app/track_list.hpp"

// A value of one tag shortcut, which the album has where every track holds
// the same text; otherwise each track has its own, or none.
struct SharedText {
    const char* TagSet::*field;
    const char* shared = nullptr;  // the text every track holds, or null
};

struct AlbumFacts {
    const char* album_artist = nullptr;  // where every file that names one agrees
    SharedText genre{&TagSet::genre};
    SharedText date{&TagSet::year};
    SharedText comment{&TagSet::comment};
    // Where every file's `Disc` tag is read and they agree: which disc of
    // the set the folder holds, and how many discs the set has; 0 where not.
    unsigned disc_number = 0;
    unsigned total_discs = 0;
    const char* catalog = nullptr;  // EAN/UPC of 13 digits that every file agrees on
    // The album's ReplayGain, where every track has it and all agree.
    const char* album_gain = nullptr;
    const char* album_peak = nullptr;
};

// Gathers what the tracks agree on; their order does not change it.
void gather_album_facts(const std::vector<const TrackEntry*>& tracks, AlbumFacts& facts);
