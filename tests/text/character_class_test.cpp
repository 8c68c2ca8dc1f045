// The characters a name made from tags must not hold as they are, and the
// marks that stay with their letter when a name is cut.
#include "text/character_class.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CharacterClass, HiddenFormatCharactersAreTheBidiControlsAndZeroWidths)
{
    for (const uint32_t c : {0x061Cu, 0x200Bu, 0x200Cu, 0x200Du, 0x200Eu, 0x200Fu, 0x202Au, 0x202Bu, 0x202Cu, 0x202Du,
                             0x202Eu, 0x2060u, 0x2066u, 0x2067u, 0x2068u, 0x2069u, 0xFEFFu})
        EXPECT_TRUE(is_hidden_format_character(c)) << std::hex << c;
    // Their neighbours, and letters and spaces, show as themselves.
    for (const uint32_t c : {0x061Bu, 0x061Du, 0x200Au, 0x2010u, 0x2029u, 0x202Fu, 0x2061u, 0x2065u, 0x206Au,
                             0xFEFEu, 0xFF00u, 0x0041u, 0x0020u, 0x00E9u})
        EXPECT_FALSE(is_hidden_format_character(c)) << std::hex << c;
}

TEST(CharacterClass, CombiningMarksAreMnMcAndMe)
{
    const struct {
        uint32_t character;
        bool mark;
    } cases[] = {
        {0x0300, true},  {0x0301, true},   {0x036F, true},  {0x02FF, false}, {0x0370, false},  // the main block
        {0x0488, true},                                                                        // Me, Cyrillic
        {0x05B0, true},  {0x05D0, false},                                                      // Hebrew point, letter
        {0x064B, true},  {0x0627, false},                                                      // Arabic
        {0x093E, true},  {0x094D, true},   {0x0915, false},                                    // Devanagari Mc, Mn
        {0x0E31, true},  {0x0E01, false},                                                      // Thai
        {0x1AB0, true},  {0x1DC0, true},   {0x1DFF, true},                                     // supplements
        {0x20D0, true},  {0x20DD, true},   {0x20F0, true},  {0x20F1, false},                   // for symbols
        {0x3099, true},  {0x309A, true},   {0x304B, false},                                    // kana voicing
        {0xFE00, true},  {0xFE0F, true},   {0xFE20, true},  {0xFE2F, true},  {0xFE30, false},  // selectors, halves
        {0x1F3FB, false},                                                                      // a skin tone is So
        {0xE0100, true}, {0xE01EF, true},  {0xE01F0, false},                                   // the last range
        {0x0041, false}, {0x00E9, false},  {0x0000, false}, {0x10FFFF, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_combining_mark(c.character), c.mark) << std::hex << c.character;
}

}  // namespace
