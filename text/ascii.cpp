/*
 * Compares bytes after folding ASCII letters through ascii_lower. The suffix tests compare the
 * text's tail, cut to the suffix's length, and the any-of form tries each suffix in turn.
 */
#include "text/ascii.hpp"

#include <algorithm>

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix)
{
    // The size check runs first, so the tail's start never wraps below zero.
    return text.size() >= suffix.size() && equal_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

bool ends_with_any_ignoring_ascii_case(std::string_view text, std::span<const std::string_view> suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [text](std::string_view suffix) { return ends_with_ignoring_ascii_case(text, suffix); });
}
