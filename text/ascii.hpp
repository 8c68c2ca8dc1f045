#pragma once
// ASCII letter case, the same in every locale: names and tag keys compare
// without regard to it, and Windows' device names are matched in it. No
// other byte changes, so UTF-8 and 8-bit text pass through untouched.
#include <span>
#include <string_view>

constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `a` and `b` are the same but for ASCII letter case.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Whether `text` ends with `suffix`, but for ASCII letter case.
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix);

// Whether `text` ends with any of `suffixes`, but for ASCII letter case.
bool ends_with_any_ignoring_ascii_case(std::string_view text, std::span<const std::string_view> suffixes);
