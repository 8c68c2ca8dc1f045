#pragma once
// The check that every tag reader's result must pass, for GoogleTest.
#include <gtest/gtest.h>

#include "tags/tag_bytes.hpp"

namespace fixture {

inline void expect_shortcuts_follow_items(const TagSet& tags)
{
    EXPECT_EQ(tags.count, tags.items.size());
    EXPECT_EQ(misplaced_shortcut(tags), "") << "shortcut for this key points elsewhere";
}

}  // namespace fixture
