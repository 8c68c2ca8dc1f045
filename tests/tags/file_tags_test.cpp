// Which of a file's tags are read, and how they combine in one set.
#include "tags/file_tags.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tags/tag_checks.hpp"

namespace {

using fixture::Bytes;
using fixture::ItemList;

const Bytes kAudio(200, 0x55);

// An APE 1.0 tag whose last 128 bytes begin with "TAG": a value of 96 bytes
// puts the start of the copied ID3v1 block exactly at the value's start.
Bytes ape_tag_ending_in_id3v1_block()
{
    const Bytes block = fixture::id3v1_block({.title = "Block Title", .artist = "Block Artist"});
    const std::string head(block.begin(), block.begin() + 96);
    return fixture::ape_tag({.items = {{"Title", head}}, .version = 1000});
}

// An APE tag of 131 bytes with its header, as taggers write short tags: the
// "TAG" of the header's "APETAGEX" lies exactly 128 bytes from the end.
Bytes ape_tag_of_131_bytes()
{
    const Bytes tag = fixture::ape_tag({.items = {{"Title", "T10"}, {"Artist", "Ann"}, {"Album", "Al"}, {"Track", "10"}},
                                        .header = true});
    EXPECT_EQ(tag.size(), 131u);
    return tag;
}

// An upper-case "TAG" inside the last value, landing 128 bytes from the end:
// the value's 100 bytes and the footer's 32 put its fifth byte there.
const std::string kStageTitle = "ON STAGE at the Hall, " + std::string(78, '.');

Bytes ape_tag_with_tag_in_a_value()
{
    const Bytes tag = fixture::ape_tag({.items = {{"Track", "3"}, {"Title", kStageTitle}}});
    const std::string text(tag.end() - 128, tag.end() - 125);
    EXPECT_EQ(text, "TAG");
    return tag;
}

struct Case {
    const char* name;
    Bytes file;
    int result;
    ItemList items;
};

void expect_read(const Case& c)
{
    SCOPED_TRACE(c.name);
    ByteSource source = make_memory_source(c.file);
    TextArena texts;
    TagSet tags(texts);
    EXPECT_EQ(read_all_tags(source, fixture::no_8bit_set, tags), c.result);
    EXPECT_EQ(fixture::items_of(tags), c.items);
    fixture::expect_shortcuts_follow_items(tags);
}

TEST(FileTags, ReadsTheTagsThatEndTheFile)
{
    const Bytes ape = fixture::ape_tag({.items = {{"Title", "Ape Title"}, {"Artist", "Ape Artist"}}});
    const Bytes id3 = fixture::id3v1_block({.title = "Id3 Title", .track = 4, .genre = 0});
    const ItemList ape_items = {{"Title", "Ape Title"}, {"Artist", "Ape Artist"}};
    const ItemList id3_items = {{"Title", "Id3 Title"}, {"Track", "4"}, {"Genre", "Blues"}};
    const Case cases[] = {
        {"APE only", fixture::join({kAudio, ape}), 0, ape_items},
        {"ID3v1 only", fixture::join({kAudio, id3}), 0, id3_items},
        // An ID3v1 block before the APE tag is audio as far as anyone knows.
        {"ID3v1 then APE", fixture::join({kAudio, id3, ape}), 0, ape_items},
        {"empty file", Bytes(), -1, {}},
        {"31 bytes", Bytes(31, 'A'), -1, {}},
        {"no tag", Bytes(400, 0), -1, {}},
        {"APE tag without items", fixture::join({kAudio, fixture::ape_tag({})}), -1, {}},
        {"tags without items", fixture::join({kAudio, fixture::ape_tag({.items = {{"Cover", "png", 2}}})}), -1, {}},
        {"ID3v1 block of empty fields", fixture::join({kAudio, fixture::id3v1_block({.title = std::string(30, ' ')})}),
         -1, {}},
    };
    for (const Case& c : cases)
        expect_read(c);
}

TEST(FileTags, AnApeFooterAtTheEndLeavesNoRoomForAnId3v1Block)
{
    const Case cases[] = {
        {"header of a 131-byte tag", fixture::join({kAudio, ape_tag_of_131_bytes()}), 0,
         {{"Title", "T10"}, {"Artist", "Ann"}, {"Album", "Al"}, {"Track", "10"}}},
        {"TAG inside a value", fixture::join({kAudio, ape_tag_with_tag_in_a_value()}), 0,
         {{"Track", "3"}, {"Title", kStageTitle}}},
        {"ID3v1 block copied into a value", fixture::join({kAudio, ape_tag_ending_in_id3v1_block()}), 0,
         {{"Title", "TAGBlock Title"}}},
        // The damaged footer fails the file; the block is not read either.
        {"damaged footer",
         fixture::join({Bytes(kAudio.begin(), kAudio.begin() + 96), fixture::ape_tag({.version = 3000})}), -1, {}},
    };
    for (const Case& c : cases)
        expect_read(c);
}

TEST(FileTags, AnApeTagBeforeAnId3v1BlockTakesPrecedence)
{
    const Bytes full = fixture::ape_tag(
        {.items = {{"Title", "D\xC3\xA9j\xC3\xA0 vu, a title longer than thirty characters"}, {"Artist", "Zo\xC3\xAB"}},
         .header = true});
    const Bytes id3 = fixture::id3v1_block({.title = "Deja vu, a title longer than t", .artist = "Zoe",
                                            .album = "Id3 Album", .track = 4, .genre = 17});
    const ItemList id3_items = {{"Title", "Deja vu, a title longer than t"}, {"Artist", "Zoe"}, {"Album", "Id3 Album"},
                                {"Track", "4"}, {"Genre", "Rock"}};
    ItemList both = id3_items;
    both.insert(both.end(), {{"Title", "D\xC3\xA9j\xC3\xA0 vu, a title longer than thirty characters"},
                             {"Artist", "Zo\xC3\xAB"}});
    const Case cases[] = {
        // The block fills in the album, track and genre the APE tag lacks.
        {"APE tag, then ID3v1", fixture::join({kAudio, full, id3}), 0, both},
        {"no APE tag before the block", fixture::join({kAudio, Bytes(32, 'x'), id3}), 0, id3_items},
        // Judged as a tag at the end would be: damage fails the file.
        {"damaged APE tag before the block",
         fixture::join({kAudio, fixture::ape_tag({.items = {{"Title", "x"}}, .version = 3000}), id3}), -1, id3_items},
        {"APE tag reaching before the file's start",
         fixture::join({fixture::ape_tag({.items = {{"Title", "x"}}, .size = 4000}), id3}), -1, id3_items},
    };
    for (const Case& c : cases)
        expect_read(c);
}

// Both readers take 8-bit text in the set they are handed, here the tests'
// stand-in: U+046B for 0xEB, U+0469 for 0xE9.
TEST(FileTags, EveryReaderTakesEightBitTextInTheSetItIsHanded)
{
    const Bytes file = fixture::join({kAudio, fixture::ape_tag({.items = {{"Title", "Caf\xE9"}}, .version = 1000}),
                                      fixture::id3v1_block({.artist = "Zo\xEB"})});
    ByteSource source = make_memory_source(file);
    TextArena texts;
    TagSet tags(texts);
    EXPECT_EQ(read_all_tags(source, fixture::stand_in_8bit_set, tags), 0);
    EXPECT_EQ(fixture::items_of(tags), (ItemList{{"Artist", "Zo\xD1\xAB"}, {"Title", "Caf\xD1\xA9"}}));
}

TEST(FileTags, StartsFromAnEmptySet)
{
    TextArena texts;
    TagSet tags(texts);
    ASSERT_EQ(add_tag_item(tags, "Album", reinterpret_cast<const uint8_t*>("Stale"), 0, fixture::no_8bit_set), 0);
    const Bytes file = fixture::id3v1_block({.title = "Fresh"});
    ByteSource source = make_memory_source(file);
    EXPECT_EQ(read_all_tags(source, fixture::no_8bit_set, tags), 0);
    EXPECT_EQ(fixture::items_of(tags), (ItemList{{"Title", "Fresh"}}));
    EXPECT_EQ(tags.album, nullptr);
    fixture::expect_shortcuts_follow_items(tags);
}

}  // namespace

// A file's ReplayGain comes from its REPLAYGAIN_ items, and the stream's
// header, at the file's start and outside the cached tail, is read only
// when the tags hold none of them.
TEST(FileTags, ReadsTheStreamsReplayGainOnlyWhereTheTagsHoldNone)
{
    // SV8: "MPCK", a stream header packet, then an RG packet (version 1;
    // title gain -8.79 dB, title peak 0.500263; no album values).
    const Bytes stream = fixture::join({fixture::bytes_of("MPCKSH\x05\x01\x02RG\x0c\x01\x49\x9c\x54\x4b"),
                                        Bytes(4, 0), Bytes(10000, 0x55)});
    const struct {
        ItemList items;
        ReplayGain expected;
        bool header_read;
    } cases[] = {
        {{{"Title", "T"}}, {{"-8.79"}, {"0.500263"}, {}, {}}, true},
        {{{"Title", "T"}, {"replaygain_album_gain", "-9.55 dB"}}, {{}, {}, {"-9.55"}, {}}, false},
        {{{"REPLAYGAIN_TRACK_PEAK", "none"}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.front().first);
        fixture::ApeTag tag;
        for (const auto& [key, value] : c.items)
            tag.items.push_back({key, value});
        fixture::StoredFile file{fixture::join({stream, fixture::ape_tag(tag)})};
        ByteSource source = file.source(4096);
        TextArena texts;
        TagSet tags(texts);
        ASSERT_EQ(read_all_tags(source, fixture::no_8bit_set, tags), 0);
        const size_t before = file.bytes_read;
        ReplayGain gain;
        read_replay_gain(source, tags, gain);
        EXPECT_EQ(file.bytes_read > before, c.header_read);
        EXPECT_STREQ(gain.track_gain.text, c.expected.track_gain.text);
        EXPECT_STREQ(gain.track_peak.text, c.expected.track_peak.text);
        EXPECT_STREQ(gain.album_gain.text, c.expected.album_gain.text);
        EXPECT_STREQ(gain.album_peak.text, c.expected.album_peak.text);
    }
}
