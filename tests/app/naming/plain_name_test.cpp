// Names made plain: each rule on both systems, and names cut to length
// without cutting a character in two.
#include "app/naming/plain_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t bytes(std::string_view text)
{
    return text.size();
}

// UTF-16 units of well-formed UTF-8: a four-byte character takes two.
size_t utf16_units(std::string_view text)
{
    size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

std::string plain(const std::string& text, NameRules rules, size_t extension = std::string::npos)
{
    const ExpandedName name{text, std::min(extension, text.size())};
    return plain_file_name(name, rules, rules == NameRules::windows ? utf16_units : bytes);
}

TEST(PlainName, FollowsEachRule)
{
    const struct {
        std::string expanded;
        std::string posix;
        std::string windows;
    } cases[] = {
        {"Ann - Blue.cue", "Ann - Blue.cue", "Ann - Blue.cue"},
        {"AC/DC - Back.cue", "AC_DC - Back.cue", "AC_DC - Back.cue"},
        {"a\\b:c*d?e\"f<g>h|i.cue", "a\\b:c*d?e\"f<g>h|i.cue", "a_b_c_d_e_f_g_h_i.cue"},
        {"tab\there\nand\x7F.cue", "tab_here_and_.cue", "tab_here_and_.cue"},
        {"c1\xC2\x85x.cue", "c1_x.cue", "c1_x.cue"},  // U+0085, a control character
        // Bidirectional controls and zero-width characters, which make a
        // name show as another: "Blue", U+202E, "cpm.cue" shows as
        // "Blueeuc.mpc".
        {"Blue\xE2\x80\xAE" "cpm.cue", "Blue_cpm.cue", "Blue_cpm.cue"},
        {"a\xD8\x9C" "b\xE2\x80\x8E" "c\xE2\x80\x8F" "d.cue", "a_b_c_d.cue", "a_b_c_d.cue"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD" "x", "____x", "____x"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9" "x", "____x", "____x"},
        {"A\xE2\x80\x8B" "B\xE2\x80\x8C" "C\xE2\x80\x8D" "D\xE2\x81\xA0" "E\xEF\xBB\xBF.cue", "A_B_C_D_E_.cue",
         "A_B_C_D_E_.cue"},
        // Their neighbours are kept: U+2010 (a hyphen), U+206A, U+FEFE.
        {"a\xE2\x80\x90\xE2\x81\xAA\xEF\xBB\xBE", "a\xE2\x80\x90\xE2\x81\xAA\xEF\xBB\xBE",
         "a\xE2\x80\x90\xE2\x81\xAA\xEF\xBB\xBE"},
        {"caf\xC3\xA9 \xCE\xA9.cue", "caf\xC3\xA9 \xCE\xA9.cue", "caf\xC3\xA9 \xCE\xA9.cue"},
        {".hidden.cue", "_.hidden.cue", "_.hidden.cue"},
        {".cue", "_.cue", "_.cue"},
        {".", "_.", "__"},
        {"..", "_..", "___"},
        {"", "_", "_"},
        {"Vol. 2.", "Vol. 2.", "Vol. 2_"},
        {"Blue . . ", "Blue . . ", "Blue_____"},
        {"CON.cue", "CON.cue", "_CON.cue"},
        {"con", "con", "_con"},
        {"Nul .cue", "Nul .cue", "_Nul .cue"},
        {"com1.x.cue", "com1.x.cue", "_com1.x.cue"},
        {"LPT\xC2\xB9.cue", "LPT\xC2\xB9.cue", "_LPT\xC2\xB9.cue"},
        {"COM10.cue", "COM10.cue", "COM10.cue"},
        {"CONSOLE.cue", "CONSOLE.cue", "CONSOLE.cue"},
        {"conout$.cue", "conout$.cue", "_conout$.cue"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain(c.expanded, NameRules::posix), c.posix) << c.expanded;
        EXPECT_EQ(plain(c.expanded, NameRules::windows), c.windows) << c.expanded;
    }
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// "é" is two bytes and one unit; "𝄞" four bytes and two units.
TEST(PlainName, CutsLongNamesBeforeTheirExtension)
{
    const std::string e_acute = "\xC3\xA9";
    const std::string clef = "\xF0\x9D\x84\x9E";
    const struct {
        std::string stem;
        NameRules rules;
        std::string expected_stem;
    } cases[] = {
        {repeated("a", 300), NameRules::posix, repeated("a", 251)},
        {repeated("a", 251), NameRules::posix, repeated("a", 251)},
        // 126 two-byte letters are 252 bytes: one goes, never half of one.
        {repeated(e_acute, 126), NameRules::posix, repeated(e_acute, 125)},
        {repeated(e_acute, 126), NameRules::windows, repeated(e_acute, 126)},
        {repeated("x", 1) + repeated(clef, 126), NameRules::windows, repeated("x", 1) + repeated(clef, 125)},
    };
    for (const auto& c : cases) {
        std::string name = c.stem;
        name.append(".cue");
        std::string expected = c.expected_stem;
        expected.append(".cue");
        EXPECT_EQ(plain(name, c.rules, c.stem.size()), expected);
    }
}

// A letter keeps its combining marks: the cut falls before the letter
// that a run of marks follows, never between them.
TEST(PlainName, CutsNoLetterFromItsMarks)
{
    const std::string acute = "\xCC\x81";        // U+0301, two bytes
    const std::string e_acute = "e" + acute;     // "é" as two characters, three bytes
    const std::string enclosing = "\xE2\x83\x9D";  // U+20DD, an enclosing circle
    const struct {
        std::string stem;
        NameRules rules;
        std::string expected_stem;
    } cases[] = {
        // 84 × "é" are 252 bytes: the last goes whole, not its accent alone.
        {repeated(e_acute, 84), NameRules::posix, repeated(e_acute, 83)},
        // 125 × "é" are 250 units: the one that straddles the limit goes.
        {repeated(e_acute, 126), NameRules::windows, repeated(e_acute, 125)},
        // Several marks on one letter go with it.
        {repeated("a", 249) + "o" + acute + enclosing, NameRules::posix, repeated("a", 249)},
        {repeated("a", 250) + "o" + acute + enclosing, NameRules::windows, repeated("a", 250)},
        // Marks that follow no letter are cut as letters are.
        {repeated(acute, 126), NameRules::posix, repeated(acute, 125)},
        // Without marks, the cut is as ever.
        {repeated("a", 252) + "o", NameRules::posix, repeated("a", 251)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain(c.stem + ".cue", c.rules, c.stem.size()), c.expected_stem + ".cue") << c.stem;
    }
    // The first cut, to 255 characters, keeps marks with their letter too.
    EXPECT_EQ(plain(repeated("a", 254) + e_acute, NameRules::windows), repeated("a", 254));
}

TEST(PlainName, CutsFromTheEndWhereTheExtensionAloneIsTooLong)
{
    const std::string extension = "." + std::string(300, 'e');
    EXPECT_EQ(plain("a" + extension, NameRules::posix, 1), ("a" + extension).substr(0, kLongestName));
    // A hidden or device name keeps its "_" within the limit.
    EXPECT_EQ(plain("." + std::string(300, 'x'), NameRules::posix), "_." + std::string(253, 'x'));
    const std::string device = "CONSOLE." + std::string(251, 'x');
    const std::string cut = plain(device, NameRules::windows, 7);
    EXPECT_LE(cut.size(), kLongestName);
    EXPECT_EQ(cut, "_CO." + std::string(251, 'x')) << "cut to CON, then no device";
}

// Text that is not UTF-8 (a name from a Latin-1 directory) is cut a byte
// at a time, and kept otherwise.
TEST(PlainName, KeepsBytesThatAreNoUtf8)
{
    EXPECT_EQ(plain("caf\xE9.cue", NameRules::posix, 4), "caf\xE9.cue");
    EXPECT_EQ(plain(std::string(300, '\xE9'), NameRules::posix), std::string(255, '\xE9'));
}

}  // namespace
