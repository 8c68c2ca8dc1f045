#pragma once
// The checks that tag readers' results must pass, for GoogleTest.
#include <gtest/gtest.h>

#include <vector>

#include "tags/tag_bytes.hpp"

namespace fixture {

inline void expect_shortcuts_follow_items(const TagSet& tags)
{
    EXPECT_EQ(misplaced_shortcut(tags), "") << "shortcut for this key points elsewhere";
}

// A file in which a reader must find no tag at all.
struct NoTagCase {
    const char* name;
    Bytes file;
};

// The reader succeeds on every such file and adds nothing.
inline void expect_no_tag_found(int (*reader)(ByteSource&, TagSet&), const std::vector<NoTagCase>& cases)
{
    for (const NoTagCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteSource source = make_memory_source(c.file);
        TextArena texts;
        TagSet tags(texts);
        EXPECT_EQ(reader(source, tags), 0);
        EXPECT_TRUE(tags.items.empty());
    }
}

}  // namespace fixture
