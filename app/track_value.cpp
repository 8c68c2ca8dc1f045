/*
 * Reads a Track tag's text as a saturating int.
 */
#include "app/track_value.hpp"

#include <climits>

namespace {

bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int track_value(const char* text)
{
    while (is_space(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Clamping every step at INT_MAX + 1 keeps value * 10 from overflowing. For "-99999999999"
        // the negation gives INT_MIN, and a positive value is cut to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int track_number(const TagSet& tags)
{
    return tags.track ? track_value(tags.track) : 0;
}
