// Track texts read as decimal integers in the manner of atoi, saturating.
#include "app/track_value.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(TrackValue, ReadsLeadingDecimalDigits)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"7", 7},
        {"07", 7},
        {"7/12", 7},
        {"3/12", 3},
        {" +7", 7},
        {"\t\n\v\f\r 12", 12},
        {"-3", -3},
        {"0", 0},
        {"-0", 0},
        {"abc", 0},
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"+-7", 0},
        {"- 7", 0},
        {"x7", 0},
        {"1 2", 1},
        {"12abc", 12},
        {"0000000000000000000042", 42},
        {"2147483647", INT_MAX},
        {"-2147483647", -INT_MAX},
        {"-2147483648", INT_MIN},
        // Beyond the int range the value saturates instead of wrapping.
        {"2147483648", INT_MAX},
        {"4294967297", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999999", INT_MIN},
        {"  +99999999999999999999/12", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(track_value(c.text), c.value);
    }
}

}  // namespace
