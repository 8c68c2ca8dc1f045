// The rule tag text is read by: UTF-8 where it is well-formed, else 8-bit
// text (Windows-1252 where the system has no 8-bit set of its own), and a
// UTF-8 text that a full field cut in two.
#include "tags/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tags/tag_bytes.hpp"

namespace {

TEST(Windows1252, ReadsTheCharactersOf0x80To0x9FAndLatin1Elsewhere)
{
    // Every byte of 0x80-0x9F in order; the five that 1252 leaves undefined
    // stay the control characters of Latin-1.
    std::string high;
    for (int byte = 0x80; byte < 0xA0; ++byte)
        high += static_cast<char>(byte);
    const std::string expected =
        "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
        "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"0x80 to 0x9F", high, expected},
        {"ascii", "Song 7\t~\x7F", "Song 7\t~\x7F"},
        {"latin-1 above 0x9F", "\xA0\xA9\xC3\xE9\xFF", "\u00A0\u00A9\u00C3\u00E9\u00FF"},
        {"an apostrophe in a word", "Don\x92t", "Don\u2019t"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "kept ";
        append_windows_1252(c.bytes, out);
        EXPECT_EQ(out, "kept " + c.text);
    }
}

// Text that is not UTF-8 is read in the system's own 8-bit set where it
// has one (here the tests' stand-in), else as Windows-1252; UTF-8 never
// reaches either.
TEST(TagText, Utf8WhereWellFormedElseEightBitText)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string windows_1252;  // where the system has no 8-bit set
        std::string system_set;    // in the stand-in set
    } cases[] = {
        {"ascii", "Song", "Song", "Song"},
        {"utf-8", "Caf\u00E9 \u6771\u4EAC \U0001F600", "Caf\u00E9 \u6771\u4EAC \U0001F600",
         "Caf\u00E9 \u6771\u4EAC \U0001F600"},
        {"latin-1", "Caf\xE9", "Caf\u00E9", "Caf\u0469"},
        {"windows-1252 quotes", "\x93Q\x94 \x80", "\u201CQ\u201D \u20AC", "\u0413Q\u0414 \u0400"},
        // UTF-8 in text that is not UTF-8 as a whole: each byte a letter.
        {"utf-8 among latin-1", "\xC3\xA9t\xE9", "\u00C3\u00A9t\u00E9", "\u0443\u0429t\u0469"},
        {"cut short", "Caf\xC3", "Caf\u00C3", "Caf\u0443"},
        {"stray continuation", "a\xBF", "a\u00BF", "a\u043F"},
        {"overlong", "\xC1\x81", "\u00C1\u0081", "\u0441\u0401"},
        {"surrogate", "\xED\xA0\x80", "\u00ED\u00A0\u20AC", "\u046D\u0420\u0400"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        decode_tag_text(c.bytes, fixture::no_8bit_set, out);
        EXPECT_EQ(out, c.windows_1252);
        out = "stale";
        decode_tag_text(c.bytes, fixture::stand_in_8bit_set, out);
        EXPECT_EQ(out, c.system_set);
    }
}

TEST(TagText, DropsTheCharacterAFullFieldCutInTwo)
{
    const std::string cjk = "\u6771\u4EAC";      // three bytes each
    const std::string emoji = "\U0001F600";      // four bytes
    struct Case {
        const char* name;
        std::string field;
        size_t kept;
    } cases[] = {
        {"a three-byte character, one byte left", cjk + cjk.substr(0, 1), 6},
        {"a three-byte character, two bytes left", "x" + cjk + cjk.substr(0, 2), 7},
        {"a two-byte character", "Zo\u00EB Caf\xC3", 8},
        {"a four-byte character, three bytes left", cjk + emoji.substr(0, 3), 6},
        {"well-formed", "Zo\u00EB" + cjk, 10},
        {"plain ascii", "Song", 4},
        {"empty", "", 0},
        // Latin-1 text whose one accented letter ends the field stays whole:
        // without a character beyond ASCII before it, é is no cut UTF-8.
        {"latin-1 letter at the end of ascii", "Ce soir au caf\xE9", 15},
        {"latin-1 elsewhere", "D\xE9j\xE0 " + cjk.substr(0, 2), 7},
        {"a byte no sequence starts with", "Zo\u00EB \xC0", 6},
        {"beyond 0xF4", "Zo\u00EB \xF5\x80", 7},
        {"overlong start", "Zo\u00EB \xE0\x80", 7},
        {"surrogate start", "Zo\u00EB \xED\xA0", 7},
        {"beyond U+10FFFF start", "Zo\u00EB \xF4\x90", 7},
        {"continuation bytes alone", "Zo\u00EB\x80\x80", 6},
        {"a lead byte broken by another", "Zo\u00EB \xE6\xE6", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(length_without_cut_character(c.field), c.kept);
    }
}

}  // namespace
