// The keys a scan's tag sets keep, by what the run writes.
#include "app/tag_keys.hpp"

#include <gtest/gtest.h>

namespace {

// Checks keys_read(false) and keys_read(true) as predicates on key text. Among these cases the
// plain set holds just Title, Artist, Album and Track, matched in any letter case, and the
// extended set adds the other known keys. A near miss such as "Titles", an unknown key or the
// empty key is in neither set.
TEST(TagKeys, EverySheetKeepsItsOwnKeysAndExtendedOnesTheirs)
{
    struct Case {
        const char* key;
        bool plain, extended;
    } cases[] = {
        {"Title", true, true},      {"ARTIST", true, true},       {"album", true, true},
        {"Track", true, true},      {"Comment", false, true},     {"Year", false, true},
        {"Genre", false, true},     {"Disc", false, true},        {"Album Artist", false, true},
        {"albumartist", false, true}, {"Composer", false, true},  {"ISRC", false, true},
        {"EAN/UPC", false, true},   {"Barcode", false, true},     {"replaygain_track_gain", false, true},
        {"ReplayGain_Track_Peak", false, true}, {"REPLAYGAIN_ALBUM_GAIN", false, true},
        {"REPLAYGAIN_ALBUM_PEAK", false, true}, {"Lyrics", false, false}, {"Note", false, false},
        {"Titles", false, false},   {"", false, false},
    };
    for (const Case& c : cases) {
        // Names the key in any failure report, since the loop checks many keys in one test.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(keys_read(false)(c.key), c.plain);
        EXPECT_EQ(keys_read(true)(c.key), c.extended);
    }
}

}  // namespace
