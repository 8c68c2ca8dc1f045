#include "tags/utf8.hpp"

#include "text/unicode.hpp"

namespace {

// What Windows-1252 puts in 0x80-0x9F; 0 where it leaves the byte undefined.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Whether `tail` is the start of a well-formed sequence, short of its end:
// completed with the smallest continuation bytes it would be well-formed.
bool is_unfinished_sequence(std::string_view tail)
{
    const size_t length = utf8_sequence_length(static_cast<uint8_t>(tail.front()));
    if (length <= tail.size())
        return false;
    if (tail.size() == 1)
        return true;
    std::string completed(tail);
    completed.resize(length, '\x80');
    return is_well_formed_utf8(completed);
}

bool has_non_ascii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<uint8_t>(c) >= 0x80)
            return true;
    return false;
}

}  // namespace

void decode_tag_text(std::string_view bytes, EightBitDecoder system_8bit, std::string& out)
{
    out.clear();
    if (is_well_formed_utf8(bytes))
        out.assign(bytes);
    else if (!system_8bit(bytes, out))
        append_windows_1252(bytes, out);
}

void append_windows_1252(std::string_view bytes, std::string& out)
{
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        uint32_t character = byte;
        if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0)
            character = kWindows1252High[byte - 0x80];
        const uint16_t unit = static_cast<uint16_t>(character);
        append_utf8(&unit, 1, LoneSurrogates::replace, out);
    }
}

size_t length_without_cut_character(std::string_view field)
{
    // A character cut short keeps at most two of its continuation bytes.
    size_t start = field.size();
    while (start > 0 && field.size() - start < 2 && (static_cast<uint8_t>(field[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0 || is_well_formed_utf8(field))
        return field.size();
    --start;
    const std::string_view kept = field.substr(0, start);
    if (is_unfinished_sequence(field.substr(start)) && has_non_ascii(kept) && is_well_formed_utf8(kept))
        return start;
    return field.size();
}
