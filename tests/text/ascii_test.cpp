// ASCII letter case: only A to Z and a to z change, whatever the locale,
// so a byte of UTF-8 or of an 8-bit set never matches a letter.
#include "text/ascii.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Ascii, OnlyAsciiLettersChangeCase)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool upper = byte >= 'A' && byte <= 'Z';
        const bool lower = byte >= 'a' && byte <= 'z';
        EXPECT_EQ(ascii_lower(c), upper ? static_cast<char>(byte + 32) : c) << byte;
        EXPECT_EQ(ascii_upper(c), lower ? static_cast<char>(byte - 32) : c) << byte;
    }
}

TEST(Ascii, NamesCompareButForLetterCase)
{
    struct Case {
        std::string a, b;
        bool equal;
        bool ends_with;  // a ends with b
    } cases[] = {
        {"", "", true, true},
        {"Title", "TITLE", true, true},
        {"Title", "Titles", false, false},
        {"01 Intro.MPC", ".mpc", false, true},
        {"01 Intro.Mp+", ".mp+", false, true},
        {"mpc", ".mpc", false, false},
        {"a.mpcx", ".mpc", false, false},
        // 0xC9 and 0xE9 are "É" and "é" in Latin-1: other bytes, not a case.
        {"\xC9", "\xE9", false, false},
        {"x.\xC3\x89", ".\xC3\xA9", false, false},
        // "@" and "`" sit next to the letters, and "[" to "{".
        {"@[", "`{", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
        EXPECT_EQ(ends_with_ignoring_ascii_case(c.a, c.b), c.ends_with) << c.a << " / " << c.b;
    }
}

}  // namespace
