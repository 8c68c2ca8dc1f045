/*
 * Reads `Disc` tags and orders a folder's tracks as a set of discs. order_disc_set pairs each
 * file's disc with its track number, sorts the pairs, and accepts them only if discs run 1 to D (D
 * at least 2), each starting at track 1 with no gaps or repeats.
 */
#include "app/disc_set.hpp"

#include <algorithm>
#include <tuple>

#include "app/track_value.hpp"

namespace {

// Reads "digits" at `text`, at most nine of them; advances past them.
bool read_digits(const char*& text, unsigned& value)
{
    const char* start = text;
    value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // A tenth digit refuses the text, so the value stays within 999,999,999 and cannot
        // overflow.
        if (text - start == 9)
            return false;
        value = value * 10 + static_cast<unsigned>(*text - '0');
    }
    return text != start;
}

struct Placed {
    unsigned disc;
    int track;
    const TrackEntry* entry;
};

}  // namespace

bool read_disc_number(const TagSet& tags, DiscNumber& disc)
{
    const char* text = find_tag_value(tags, "Disc");
    disc = DiscNumber{};
    if (text == nullptr || !read_digits(text, disc.number) || disc.number == 0)
        return false;
    if (*text == '/') {
        ++text;
        if (!read_digits(text, disc.total))
            return false;
    }
    // Anything after the digits, such as "1/2a" or "1 ", refuses the tag.
    return *text == '\0';
}

DiscSet order_disc_set(const TrackList& list, std::vector<const TrackEntry*>& order, unsigned& discs)
{
    std::vector<Placed> placed;
    placed.reserve(list.entries.size());
    for (const TrackEntry& entry : list.entries) {
        DiscNumber disc;
        const int track = track_number(entry.tags);
        // A single file lacking a readable disc or a positive track number makes the folder no
        // set.
        if (!read_disc_number(entry.tags, disc) || track <= 0)
            return DiscSet::none;
        placed.push_back({disc.number, track, &entry});
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return std::tie(a.disc, a.track) < std::tie(b.disc, b.track); });
    // In that order, each disc follows the one before it and starts at
    // track 1, and each track follows the one before it on its disc.
    for (size_t i = 0; i < placed.size(); ++i) {
        const bool first = i == 0 || placed[i].disc != placed[i - 1].disc;
        const unsigned disc_before = i == 0 ? 0 : placed[i - 1].disc;
        // Discs 1 (tracks 1, 2) and 2 (tracks 1, 2, 3) pass; a jump from disc 1 to 3, or track 1
        // twice on one disc, fails.
        if (first ? placed[i].disc != disc_before + 1 || placed[i].track != 1
                  : placed[i].track != placed[i - 1].track + 1)
            return DiscSet::none;
    }
    // A single disc is no set; it is ordered as a plain album.
    if (placed.empty() || placed.back().disc < 2)
        return DiscSet::none;
    // `discs` is set even when too_many is returned.
    discs = placed.back().disc;
    if (placed.size() > kMostTracksInASet)
        return DiscSet::too_many;
    order.clear();
    for (const Placed& p : placed)
        order.push_back(p.entry);
    return DiscSet::ok;
}
