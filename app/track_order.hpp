#pragma once
// Putting a track list in track-number order, and the checks that come with
// it: every entry needs a positive track value, no two may share one, and
// together they must be exactly the numbers 1 to n.
#include <vector>

#include "app/track_list.hpp"

enum class TrackOrder {
    ok,
    invalid_or_missing,  // a track missing, not positive, or repeated
    gap,                 // distinct and positive, but not 1 to n
};

// Fills `order` with the entries for track 1, 2, ... n. O(n log n).
TrackOrder order_tracks(const TrackList& list, std::vector<const TrackEntry*>& order);

// The first entry's artist, or "Various Artists" as soon as two neighbours'
// artists differ (by bytes; a missing artist equals an empty one).
const char* album_performer(const TrackList& list);

// The disc's title: the first entry's album, or null.
const char* album_title(const TrackList& list);
