// The extended sheet: a set of discs in one folder, what the album's files
// agree on, and the lines the tags (ReplayGain included) give the album and
// each track.
#include "app/disc_set.hpp"
#include "app/extended_sheet.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tags/replay_gain.hpp"
#include "tags/tag_bytes.hpp"

namespace {

using Tags = std::map<std::string, std::string>;  // key -> value of one file

// Builds one entry per file, named "file0.mpc", "file1.mpc" and so on by position, with each key
// and value added as a tag item and the file's ReplayGain read from them. An ASSERT_EQ that fails
// returns from this helper only, so the rest of that list stays unfilled while the calling test
// goes on.
void fill_list(TrackList& list, const std::vector<Tags>& files)
{
    list.entries.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // Each entry is built on the list's shared text store, and its name is copied into that
        // same store.
        TrackEntry& entry = list.entries.emplace_back(list.texts);
        entry.name = list.texts.copy("file" + std::to_string(i) + ".mpc");
        // Keys go in spelled as each case writes them ("Genre", "genre", "YEAR"). The cases below
        // expect files that differ only in a key's case to agree on its value.
        for (const auto& [key, value] : files[i])
            ASSERT_EQ(add_tag_item(entry.tags, key.c_str(), reinterpret_cast<const uint8_t*>(value.c_str()), 0, fixture::no_8bit_set),
                      0);
        // Gain is read only after every item is in, so it sees all of the file's ReplayGain keys.
        read_tag_replay_gain(entry.tags, entry.gain);
    }
}

// One file's disc and track as text, so that malformed numbers can be tried as well as good ones.
Tags on_disc(const char* disc, const char* track)
{
    return {{"Disc", disc}, {"Track", track}};
}

// Only digits, as "N" or "N/T", are read. Leading zeros are allowed ("02/03" gives 2 and 3), a
// lone number gives a total of 0, and 0, spaces, words, a third part or ten digits are refused.
TEST(DiscNumber, TakesOnlyNumberOrNumberOverTotal)
{
    struct Case {
        const char* text;
        bool read;
        unsigned number, total;
    } cases[] = {
        {"1", true, 1, 0},          {"2/3", true, 2, 3},      {"02/03", true, 2, 3}, {"0", false, 0, 0},
        {"", false, 0, 0},          {"1/", false, 0, 0},      {"/2", false, 0, 0},   {" 1", false, 0, 0},
        {"1 of 2", false, 0, 0},    {"1/2/3", false, 0, 0},   {"A", false, 0, 0},
        {"1234567890", false, 0, 0},  // more digits than a disc count needs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TrackList list;
        fill_list(list, {{{"disc", c.text}}});
        DiscNumber disc;
        EXPECT_EQ(read_disc_number(list.entries[0].tags, disc), c.read);
        // A refused text is only checked for its false result, never for what it left in `disc`.
        if (c.read) {
            EXPECT_EQ(disc.number, c.number);
            EXPECT_EQ(disc.total, c.total);
        }
    }
}

// A set is ok only with at least two discs numbered from 1 without a gap. Each disc's tracks must
// run from 1 with none missing or repeated, and every file needs both numbers. For "two discs,
// listed mixed", disc 1's track 1 is at position 2 and its track 2 at 1, then disc 2's tracks at 0
// and 3, giving {2, 1, 0, 3}.
TEST(DiscSet, OrdersDiscByDiscOrSaysItIsNone)
{
    struct Case {
        const char* name;
        std::vector<Tags> files;
        DiscSet result;
        // Indexes into the list's entries, in the order the call returns the entries.
        std::vector<size_t> order;  // list positions, disc by disc
    } cases[] = {
        {"two discs, listed mixed", {on_disc("2", "1"), on_disc("1/2", "2"), on_disc("1/2", "1"), on_disc("2", "2")},
         DiscSet::ok, {2, 1, 0, 3}},
        {"three discs of unequal length", {on_disc("3", "1"), on_disc("1", "1"), on_disc("2", "1"), on_disc("2", "2")},
         DiscSet::ok, {1, 2, 3, 0}},
        {"one disc is no set", {on_disc("1", "1"), on_disc("1", "2")}, DiscSet::none, {}},
        {"disc 2 alone is no set", {on_disc("2/2", "1"), on_disc("2/2", "2")}, DiscSet::none, {}},
        {"a disc missing", {on_disc("1", "1"), on_disc("3", "1")}, DiscSet::none, {}},
        {"a track missing", {on_disc("1", "1"), on_disc("1", "3"), on_disc("2", "1")}, DiscSet::none, {}},
        {"a track twice", {on_disc("1", "1"), on_disc("1", "1"), on_disc("2", "1")}, DiscSet::none, {}},
        {"a file without a disc", {on_disc("1", "1"), {{"Track", "1"}}, on_disc("2", "1")}, DiscSet::none, {}},
        {"a file without a track", {on_disc("1", "1"), {{"Disc", "2"}}}, DiscSet::none, {}},
        {"numbering running on", {on_disc("1", "1"), on_disc("1", "2"), on_disc("2", "3")}, DiscSet::none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackList list;
        fill_list(list, c.files);
        std::vector<const TrackEntry*> order;
        unsigned discs = 0;
        ASSERT_EQ(order_disc_set(list, order, discs), c.result);
        // On any other result the order is not checked.
        if (c.result != DiscSet::ok)
            continue;
        std::vector<size_t> positions;
        for (const TrackEntry* entry : order)
            positions.push_back(static_cast<size_t>(entry - list.entries.data()));
        EXPECT_EQ(positions, c.order);
    }
}

// Disc 1 holds tracks 1 to 50 and disc 2 numbers the rest from 1. With 99 files that is 50 and 49
// tracks, with 100 it is 50 and 50. In both cases the disc count comes back as 2, even when the
// set is refused.
TEST(DiscSet, HoldsNinetyNineTracksAtMost)
{
    for (const size_t tracks : {99u, 100u}) {
        SCOPED_TRACE(tracks);
        std::vector<Tags> files;
        for (size_t i = 0; i < tracks; ++i)
            files.push_back(on_disc(i < 50 ? "1" : "2", std::to_string(i < 50 ? i + 1 : i - 49).c_str()));
        TrackList list;
        fill_list(list, files);
        std::vector<const TrackEntry*> order;
        unsigned discs = 0;
        EXPECT_EQ(order_disc_set(list, order, discs), tracks == 99 ? DiscSet::ok : DiscSet::too_many);
        EXPECT_EQ(discs, 2u);
    }
}

// The album's lines, then each track's, as one text.
std::string extended_lines(const std::vector<Tags>& files, unsigned set_discs = 0)
{
    // The order is the list's own, not disc by disc, so each case's lines follow its files as
    // given.
    TrackList list;
    fill_list(list, files);
    std::vector<const TrackEntry*> order;
    for (const TrackEntry& entry : list.entries)
        order.push_back(&entry);
    AlbumFacts album;
    // Facts are gathered before any line is written, because both the album's lines and each
    // track's lines depend on what all the files agree on.
    gather_album_facts(order, album);
    // With the UTF-8 charset, the tag text in the expected lines appears exactly as written.
    SheetText out{SheetCharset::utf8, {}, {}};
    // The album artist is shown only through this line, with "-" where no agreed value exists.
    out.lines = std::string("album artist: ") + (album.album_artist ? album.album_artist : "-") + "\n";
    // A nonzero `set_discs` makes TOTALDISCS that count and leaves DISCNUMBER out, whatever the
    // files' own disc tags say.
    append_album_lines(out, album, set_discs);
    for (const TrackEntry* entry : order) {
        // "--" marks where each track's lines begin, and those lines are indented four spaces.
        out.lines += "--\n";
        append_track_lines(out, album, *entry);
    }
    return out.lines;
}

// A value every file holds alike goes on the album. One that differs or that any file lacks goes
// on each track that has it. The album artist needs agreement only among files that have one, a
// catalog must be thirteen digits, and a malformed ISRC is dropped. Gains are rewritten to two
// decimals ("+1.5 dB" becomes "+1.50 dB"). Album gains "-9.55 dB" and "-9.551" count as agreed and
// are written "-9.55 dB". A track gain of -99 dB is written on no track, while its peak is written
// as "0.500000".
TEST(ExtendedSheet, SharedValuesGoOnTheAlbumOthersOnTheirTracks)
{
    struct Case {
        const char* name;
        std::vector<Tags> files;
        unsigned set_discs;
        std::string lines;
    } cases[] = {
        {"shared by all",
         {{{"Genre", "Jazz"}, {"Year", "1959"}, {"Comment", "c"}}, {{"genre", "Jazz"}, {"YEAR", "1959"}, {"Comment", "c"}}},
         0, "album artist: -\nREM GENRE \"Jazz\"\nREM DATE 1959\nREM COMMENT \"c\"\n--\n--\n"},
        {"differing and missing",
         {{{"Genre", "Jazz"}, {"Year", "1959"}}, {{"Genre", "Bop"}}, {}},
         0, "album artist: -\n--\n    REM GENRE \"Jazz\"\n    REM DATE 1959\n--\n    REM GENRE \"Bop\"\n--\n"},
        {"a date with a space is quoted, quotes and breaks as in titles",
         {{{"Year", "May 1959"}, {"Comment", "a \"b\"\r\nc"}}},
         0, "album artist: -\nREM DATE \"May 1959\"\nREM COMMENT \"a 'b'  c\"\n--\n"},
        {"a date with a line break is quoted", {{{"Year", "1959\r\n"}}}, 0, "album artist: -\nREM DATE \"1959  \"\n--\n"},
        {"album artist agreed by those that have one",
         {{{"Album Artist", "Miles"}}, {{"ALBUMARTIST", "Miles"}}, {}},
         0, "album artist: Miles\n--\n--\n--\n"},
        {"album artists that differ",
         {{{"Album Artist", "Miles"}}, {{"AlbumArtist", "Trane"}}},
         0, "album artist: -\n--\n--\n"},
        {"disc number and total agreed",
         {{{"Disc", "1/2"}}, {{"Disc", "1/2"}}},
         0, "album artist: -\nREM DISCNUMBER 1\nREM TOTALDISCS 2\n--\n--\n"},
        {"disc number agreed, total not",
         {{{"Disc", "1/2"}}, {{"Disc", "1"}}},
         0, "album artist: -\nREM DISCNUMBER 1\n--\n--\n"},
        {"a file without a disc number",
         {{{"Disc", "1/2"}}, {}},
         0, "album artist: -\n--\n--\n"},
        {"a set gives the number of discs alone",
         {{{"Disc", "1/3"}}, {{"Disc", "2/3"}}},
         2, "album artist: -\nREM TOTALDISCS 2\n--\n--\n"},
        {"a set is no one disc, whatever its files say",
         {{{"Disc", "1/3"}}, {{"Disc", "1/3"}}},
         2, "album artist: -\nREM TOTALDISCS 2\n--\n--\n"},
        {"catalog of thirteen digits, agreed",
         {{{"Barcode", "0886972440524"}}, {{"EAN/UPC", "0886972440524"}}},
         0, "album artist: -\nCATALOG 0886972440524\n--\n--\n"},
        {"catalog not agreed, or not thirteen digits",
         {{{"Barcode", "0886972440524"}}, {{"Barcode", "886972440524"}}},
         0, "album artist: -\n--\n--\n"},
        {"composer and isrc per track, malformed isrc left out",
         {{{"Composer", "Miles"}, {"ISRC", "USSM15900113"}}, {{"ISRC", "US-SM1-59-00113"}}, {{"isrc", "ussm15900113"}},
          {{"ISRC", "USS!15900113"}}},
         0, "album artist: -\n--\n    SONGWRITER \"Miles\"\n    ISRC USSM15900113\n--\n--\n--\n"},
        {"album gain agreed as written, track gains per track, last in their places",
         {{{"Disc", "1/2"}, {"Barcode", "0886972440524"}, {"ISRC", "USSM15900113"},
           {"REPLAYGAIN_TRACK_GAIN", "-7.89 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.991394"},
           {"REPLAYGAIN_ALBUM_GAIN", "-9.55 dB"}, {"REPLAYGAIN_ALBUM_PEAK", "0.991394"}},
          {{"Disc", "1/2"}, {"Barcode", "0886972440524"}, {"replaygain_track_gain", "+1.5 dB"},
           {"replaygain_album_gain", "-9.551"}, {"replaygain_album_peak", "0.9913940"}}},
         0, "album artist: -\nREM DISCNUMBER 1\nREM TOTALDISCS 2\nREM REPLAYGAIN_ALBUM_GAIN -9.55 dB\n"
            "REM REPLAYGAIN_ALBUM_PEAK 0.991394\nCATALOG 0886972440524\n--\n    ISRC USSM15900113\n"
            "    REM REPLAYGAIN_TRACK_GAIN -7.89 dB\n    REM REPLAYGAIN_TRACK_PEAK 0.991394\n--\n"
            "    REM REPLAYGAIN_TRACK_GAIN +1.50 dB\n"},
        {"album gains that differ, are missing or are no number: none, and none on the tracks",
         {{{"REPLAYGAIN_ALBUM_GAIN", "-9.55 dB"}, {"REPLAYGAIN_ALBUM_PEAK", "0.5"}},
          {{"REPLAYGAIN_ALBUM_GAIN", "-9.56 dB"}, {"REPLAYGAIN_ALBUM_PEAK", "0.5"}},
          {{"REPLAYGAIN_ALBUM_GAIN", "-9.55 dB"}, {"REPLAYGAIN_ALBUM_PEAK", "loud"}},
          {{"REPLAYGAIN_TRACK_GAIN", "-99 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.5"}}},
         0, "album artist: -\n--\n--\n--\n--\n    REM REPLAYGAIN_TRACK_PEAK 0.500000\n"},
    };
    // Each case builds its own list, so no tag carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extended_lines(c.files, c.set_discs), c.lines);
    }
}

}  // namespace
