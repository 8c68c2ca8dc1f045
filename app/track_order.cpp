/*
 * Puts a scan's entries in track-number order, accepting only positive, distinct numbers that run
 * exactly from 1 to n, and picks the disc's performer and title from the entries.
 */
#include "app/track_order.hpp"

#include <algorithm>
#include <utility>

#include "app/sheet_lines.hpp"
#include "app/track_value.hpp"

namespace {

const char* const kVariousArtists = "Various Artists";

}  // namespace

TrackOrder order_tracks(const TrackList& list, std::vector<const TrackEntry*>& order)
{
    std::vector<std::pair<int, const TrackEntry*>> numbered;
    numbered.reserve(list.entries.size());
    for (const TrackEntry& entry : list.entries) {
        const int value = track_number(entry.tags);
        // track_number gives 0 for a missing or unreadable Track tag, so this also rejects
        // untagged files.
        if (value <= 0)
            return TrackOrder::invalid_or_missing;
        numbered.emplace_back(value, &entry);
    }
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // After the sort, equal numbers sit side by side, so comparing neighbours finds every repeat.
    for (size_t i = 1; i < numbered.size(); ++i)
        if (numbered[i].first == numbered[i - 1].first)
            return TrackOrder::invalid_or_missing;
    order.clear();
    for (size_t i = 0; i < numbered.size(); ++i) {
        // Distinct positive values are 1 to n exactly when the i-th is i + 1.
        if (static_cast<size_t>(numbered[i].first) != i + 1)
            return TrackOrder::gap;
        order.push_back(numbered[i].second);
    }
    return TrackOrder::ok;
}

const char* album_performer(const TrackList& list)
{
    // Neighbours that all match mean every artist matches, so one differing pair is enough.
    for (size_t k = 1; k < list.entries.size(); ++k)
        if (!same_text(list.entries[k].tags.artist, list.entries[k - 1].tags.artist))
            return kVariousArtists;
    return list.entries.empty() ? nullptr : list.entries.front().tags.artist;
}

const char* album_title(const TrackList& list)
{
    return list.entries.empty() ? nullptr : list.entries.front().tags.album;
}
