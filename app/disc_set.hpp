#pragma once
// A set of discs kept in one folder, as a popular tagger names it by
// default ("1-01 ...", "2-01 ...", the track numbers starting again on each
// disc): every file says which disc it is on, the discs are 1 to D (two or
// more), and each disc's tracks are 1 to its number of files. Such a set
// makes one sheet, disc by disc.
#include <vector>

#include "app/track_list.hpp"

// A `Disc` tag in the form "n" or "n/m" (digits only, n at least 1); `total`
// is 0 where no "/m" is given.
struct DiscNumber {
    unsigned number = 0;
    unsigned total = 0;
};

// Reads the file's `Disc` tag; false when there is none or it has another
// form.
bool read_disc_number(const TagSet& tags, DiscNumber& disc);

// A sheet holds at most 99 tracks.
constexpr size_t kMostTracksInASet = 99;

enum class DiscSet {
    none,      // not a set: the folder is checked as one disc
    ok,
    too_many,  // a set, with more tracks than a sheet holds
};

// Fills `order` with disc 1's tracks in track order, then disc 2's, and so
// on, and `discs` with D.
DiscSet order_disc_set(const TrackList& list, std::vector<const TrackEntry*>& order, unsigned& discs);
