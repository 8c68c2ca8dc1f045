// The forgiving UTF-8 decoder of APE 2.0 values.
#include "tags/utf8.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* name;
    std::string bytes;  // may run on past `length`, to catch reads beyond the end
    int length;         // negative: no end but a decoded NUL or a broken sequence
    std::vector<uint16_t> units;
};

// Test names carry the case; printing the bytes would only add noise.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, StoresTheUnitsAndCountsThem)
{
    const DecodeCase& c = GetParam();
    std::vector<uint16_t> units(c.bytes.size() + 1, 0xBEEF);
    const int count = decode_utf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), units.data(), c.length);
    ASSERT_EQ(count, static_cast<int>(c.units.size()));
    units.resize(static_cast<size_t>(count));
    EXPECT_EQ(units, c.units);
}

const DecodeCase kDecodeCases[] = {
    {"ascii", "Song", 4, {'S', 'o', 'n', 'g'}},
    {"empty", "", 0, {}},
    {"length_ends_the_input", "abc", 2, {'a', 'b'}},
    {"two_byte", "Caf\xC3\xA9", 5, {'C', 'a', 'f', 0xE9}},
    {"three_byte", "\xE2\x82\xAC!", 4, {0x20AC, '!'}},
    {"four_byte_becomes_surrogate_pair", "a\xF0\x9F\x8E\xB5z", 6, {'a', 0xD83C, 0xDFB5, 'z'}},
    {"first_beyond_16_bits", "\xF0\x90\x80\x80", 4, {0xD800, 0xDC00}},
    {"last_of_unicode", "\xF4\x8F\xBF\xBF", 4, {0xDBFF, 0xDFFF}},
    {"beyond_unicode_becomes_question_mark", "\xF4\x90\x80\x80z", 5, {'?', 'z'}},
    {"truncated_four_byte_dropped", "a\xF0\x9F\x8E", 4, {'a'}},
    {"five_byte_becomes_question_mark", "\xF8\x88\x80\x80\x80z", 6, {'?', 'z'}},
    {"six_byte_becomes_question_mark", "\xFC\x84\x80\x80\x80\x80z", 7, {'?', 'z'}},
    {"surrogate_value_unchecked", "\xED\xA0\x80", 3, {0xD800}},
    {"overlong_form_unchecked", "\xC1\x81", 2, {'A'}},
    {"stray_continuation_passed_over", "a\x80\xBF" "b", 4, {'a', 'b'}},
    {"fe_ff_passed_over", "a\xFE\xFF" "b", 4, {'a', 'b'}},
    {"truncated_at_end_dropped", "ab\xE2\x82", 4, {'a', 'b'}},
    // The byte after the end would complete the character; it must not be read.
    {"truncated_by_length_dropped", "ab\xC3\xA9", 3, {'a', 'b'}},
    {"broken_sequence_stops", "a\xE2x" "bc", 5, {'a'}},
    {"broken_in_last_byte_stops", "a\xE2\x82x" "b", 5, {'a'}},
    {"decoded_nul_stops_and_counts", "a\0b"s, 3, {'a', 0}},
    {"overlong_nul_stops_and_counts", "\xC0\x80" "abc", 5, {0}},
    {"negative_length_runs_to_nul", "ab\0cd"s, -1, {'a', 'b', 0}},
    {"negative_length_stops_at_broken_sequence", "ab\xC3x\0"s, -1, {'a', 'b'}},
    {"negative_length_passes_stray_bytes", "\x80\xFF" "a\0"s, -1, {'a', 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decode, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Utf8Le32, ReadsLittleEndianUnsigned)
{
    const uint8_t mixed[] = {0x78, 0x56, 0x34, 0x12};
    const uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t version[] = {0xD0, 0x07, 0x00, 0x00};
    EXPECT_EQ(get_le32(mixed), 0x12345678u);
    EXPECT_EQ(get_le32(high), 0xFFFFFFFFu);
    EXPECT_EQ(get_le32(version), 2000u);
}

}  // namespace
