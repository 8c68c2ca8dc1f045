// Track-number order with its checks, and the album performer.
#include "app/track_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tags/tag_bytes.hpp"

namespace {

using Text = std::optional<std::string>;  // a tag value, or no such item at all

// A missing Text adds no item, so the key stays absent, which differs from an item with an empty
// value.
void add_text(TagSet& tags, const char* key, const Text& value)
{
    if (!value)
        return;
    // An empty text adds no item; set the item up by hand so the shortcut can
    // point at an empty value, as an APE item with a leading NUL makes it.
    if (value->empty()) {
        ASSERT_EQ(add_tag_item(tags, key, reinterpret_cast<const uint8_t*>("\0"), 1, fixture::no_8bit_set), 0);
        return;
    }
    // A count of 0 has add_tag_item measure the value as a NUL-terminated text.
    ASSERT_EQ(add_tag_item(tags, key, reinterpret_cast<const uint8_t*>(value->c_str()), 0, fixture::no_8bit_set), 0);
}

// Builds one entry for each index up to the longer vector, named file0.mpc, file1.mpc and so on.
// An index past the end of the shorter vector gets no item for that key, the same as a missing
// Text; for example, tracks {"1","2"} with no artists gives two entries that carry Track only.
void fill_list(TrackList& list, const std::vector<Text>& tracks, const std::vector<Text>& artists)
{
    for (size_t i = 0; i < std::max(tracks.size(), artists.size()); ++i) {
        // Each entry is constructed on the list's texts, and its name is copied into them as well.
        TrackEntry& entry = list.entries.emplace_back(list.texts);
        entry.name = list.texts.copy("file" + std::to_string(i) + ".mpc");
        if (i < tracks.size())
            add_text(entry.tags, "Track", tracks[i]);
        if (i < artists.size())
            add_text(entry.tags, "Artist", artists[i]);
    }
}

struct OrderCase {
    const char* name;
    std::vector<Text> tracks;
    TrackOrder result;
    std::vector<size_t> order;  // list positions for track 1, 2, ... when ok
};

// Each case fills a fresh list with Track items only and checks the verdict of order_tracks. The
// output order is compared only for ok, entry address by entry address.
TEST(TrackOrder, PutsEntriesInTrackOrderOrSaysWhyNot)
{
    const Text none;
    // The table fixes precedence: an invalid, missing or duplicate value wins over a gap, so
    // {"1","3","0"} is invalid_or_missing although 2 is also absent. For "mixed spellings" the
    // values read as 3, 1, 2 and 4, so tracks 1 to 4 sit at positions 1, 2, 0 and 3. "99999999999"
    // saturates to INT_MAX, which leaves a gap after 1 but collides with "2147483647".
    // "-99999999999" saturates to INT_MIN, which is invalid.
    const OrderCase cases[] = {
        {"in order", {"1", "2", "3"}, TrackOrder::ok, {0, 1, 2}},
        {"listed backwards", {"2", "1"}, TrackOrder::ok, {1, 0}},
        {"mixed spellings", {"3/12", " 1", "+2", "04"}, TrackOrder::ok, {1, 2, 0, 3}},
        {"single track", {"1"}, TrackOrder::ok, {0}},
        {"missing track", {"1", none}, TrackOrder::invalid_or_missing, {}},
        {"zero", {"0", "1"}, TrackOrder::invalid_or_missing, {}},
        {"negative", {"1", "-3"}, TrackOrder::invalid_or_missing, {}},
        {"not a number", {"abc", "1"}, TrackOrder::invalid_or_missing, {}},
        {"empty text", {"1", ""}, TrackOrder::invalid_or_missing, {}},
        {"duplicate", {"1", "1"}, TrackOrder::invalid_or_missing, {}},
        {"duplicate by value, not text", {"2", "1", "02"}, TrackOrder::invalid_or_missing, {}},
        // Duplicates are reported as such even when numbers are missing too.
        {"duplicate and gap", {"5", "5"}, TrackOrder::invalid_or_missing, {}},
        {"duplicate far apart", {"3", "1", "2", "4", "3"}, TrackOrder::invalid_or_missing, {}},
        // So are a bad and a missing value beside a gap.
        {"zero and gap", {"1", "3", "0"}, TrackOrder::invalid_or_missing, {}},
        {"missing and gap", {"1", "4", none}, TrackOrder::invalid_or_missing, {}},
        {"gap", {"1", "2", "4"}, TrackOrder::gap, {}},
        {"not starting at one", {"2", "3"}, TrackOrder::gap, {}},
        {"single track two", {"2"}, TrackOrder::gap, {}},
        {"saturated value", {"1", "99999999999"}, TrackOrder::gap, {}},
        {"saturated values collide", {"99999999999", "2147483647"}, TrackOrder::invalid_or_missing, {}},
        {"negative overflow", {"1", "-99999999999"}, TrackOrder::invalid_or_missing, {}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TrackList list;
        fill_list(list, c.tracks, {});
        std::vector<const TrackEntry*> order;
        EXPECT_EQ(order_tracks(list, order), c.result);
        // For any other verdict the test does not check what order_tracks leaves in the vector.
        if (c.result != TrackOrder::ok)
            continue;
        std::vector<const TrackEntry*> expected;
        for (const size_t position : c.order)
            expected.push_back(&list.entries[position]);
        EXPECT_EQ(order, expected);
    }
}

struct PerformerCase {
    const char* name;
    std::vector<Text> artists;
    bool various;  // else the performer is the first entry's own artist
};

// Expects entry 0's own artist pointer when all artists agree, and "Various Artists" otherwise.
// Agreement is byte for byte, so letter case and a trailing space count. A missing artist agrees
// with an empty one but not with "Ann".
TEST(TrackAlbumPerformer, IsTheFirstArtistUnlessNeighboursDiffer)
{
    const Text none;
    const PerformerCase cases[] = {
        {"single entry", {"Ann"}, false},
        {"single entry without artist", {none}, false},
        {"all the same", {"Ann", "Ann", "Ann"}, false},
        {"case differs", {"Ann", "ann"}, true},
        {"trailing space differs", {"Ann", "Ann "}, true},
        {"last one differs", {"Ann", "Ann", "Ann", "Bo"}, true},
        {"first one differs", {"Bo", "Ann", "Ann"}, true},
        {"missing then empty", {none, ""}, false},
        {"empty then missing", {"", none, ""}, false},
        {"missing then named", {none, "Ann"}, true},
        {"named then missing", {"Ann", none}, true},
        {"all missing", {none, none}, false},
    };
    for (const PerformerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TrackList list;
        fill_list(list, {}, c.artists);
        const char* performer = album_performer(list);
        if (!c.various) {
            // Compares pointers rather than text: the result must be entry 0's very shortcut,
            // which is nullptr for "missing then empty".
            EXPECT_EQ(performer, list.entries[0].tags.artist);
        } else {
            ASSERT_NE(performer, nullptr);
            EXPECT_STREQ(performer, "Various Artists");
        }
    }
}

TEST(TrackAlbumPerformer, EmptyListHasNone)
{
    // An empty list gives nullptr, not "Various Artists".
    EXPECT_EQ(album_performer(TrackList{}), nullptr);
}

}  // namespace
