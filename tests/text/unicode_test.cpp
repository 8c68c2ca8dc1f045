// The strict UTF-8 the platform layer uses: which 8-bit tag text counts as
// UTF-8, and names that must come back from UTF-8 as the units they were.
#include "text/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Unicode, WellFormedUtf8IsWhatUnicodeAllows)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool well_formed;
    } cases[] = {
        {"empty", "", true},
        {"ascii", "Song 7", true},
        {"edges of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
        {"latin-1 letter", "Caf\xE9", false},
        {"overlong two bytes", "\xC0\x80", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false},
        {"stray continuation", "a\x80", false},
        {"cut short at the end", "ab\xE6\x9D", false},
        {"broken by a letter", "\xE6\x9Dx", false},
        {"0xFE", "\xFE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_well_formed_utf8(c.bytes), c.well_formed);
    }
}

TEST(Unicode, SequenceLengthComesFromTheLeadByteAlone)
{
    // Every byte, by the ranges Unicode's table of well-formed sequences
    // gives: the lead bytes of two, three and four bytes, and those that
    // start none (continuation bytes, the overlong 0xC0 and 0xC1, and
    // what would lead beyond U+10FFFF).
    for (unsigned lead = 0; lead < 256; ++lead) {
        const size_t expected = lead < 0x80 ? 1
                              : lead < 0xC2 ? 0
                              : lead < 0xE0 ? 2
                              : lead < 0xF0 ? 3
                              : lead < 0xF5 ? 4
                                            : 0;
        EXPECT_EQ(utf8_sequence_length(static_cast<uint8_t>(lead)), expected) << lead;
    }
    // And a lead byte's length is what the decoder takes.
    for (const std::string character : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5"}) {
        size_t i = 0;
        EXPECT_GE(next_utf8_character(character, i), 0);
        EXPECT_EQ(i, utf8_sequence_length(static_cast<uint8_t>(character[0])));
    }
}

TEST(Unicode, UnitsGoToUtf8AndBack)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> units;
        std::string replaced;  // as a sheet writes it
        std::string kept;      // as a name is kept
    } cases[] = {
        {"ascii and latin", {'C', 'a', 'f', 0xE9}, "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"cjk", {0x65E5, 0x672C}, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", {'a', 0xD800, 'b'}, "a?b", "a\xED\xA0\x80" "b"},
        {"lone low surrogate at the end", {'a', 0xDFFF}, "a?", "a\xED\xBF\xBF"},
        {"reversed pair", {0xDE00, 0xD83D}, "??", "\xED\xB8\x80\xED\xA0\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        append_utf8(c.units.data(), c.units.size(), LoneSurrogates::replace, out);
        EXPECT_EQ(out, c.replaced);
        out.clear();
        append_utf8(c.units.data(), c.units.size(), LoneSurrogates::keep, out);
        EXPECT_EQ(out, c.kept);
        std::vector<uint16_t> back;
        ASSERT_TRUE(utf8_to_units(out, back));
        EXPECT_EQ(back, c.units);
    }
    // The units end at a NUL.
    const uint16_t units[] = {'a', 0, 'b'};
    std::string out;
    append_utf8(units, 3, LoneSurrogates::keep, out);
    EXPECT_EQ(out, "a");
}

TEST(Unicode, UnitsAreNotMadeFromBrokenUtf8)
{
    std::vector<uint16_t> units;
    for (const std::string bytes : {"Caf\xE9", "\xC0\x80", "\xF4\x90\x80\x80", "\xE6\x9D"}) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(utf8_to_units(bytes, units));
    }
}

}  // namespace
