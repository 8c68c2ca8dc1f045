// Writing a sheet, as every system does it: the work in progress stands
// under no name at all or one extra hidden name beside the sheet and reaches
// the sheet's own name only through a successful commit; every other ending
// leaves the directory as it was. What the finished file looks like (modes, line ends,
// attributes) differs by system and is tested beside each system's layer.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform/platform.hpp"
#include "platform/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

// The names the work in progress stands under: none on Linux, whose file
// systems for scratch directories take files without a name; elsewhere one
// hidden name.
#ifdef __linux__
constexpr size_t kNamesWhileWriting = 0;
#else
constexpr size_t kNamesWhileWriting = 1;
#endif

// Whether the directory search would report `name` as hidden.
bool is_hidden(const std::string& name)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
#else
    return name.starts_with('.');
#endif
}

class Sheet : public fixture::ScratchDirectory {
protected:
    // Begins `name`, writes `text` and checks the work in progress hides
    // behind no name, or behind extra hidden names that no scan would take
    // for a track.
    static void begin_and_write(const char* name, SheetFile& sheet, const char* text)
    {
        const std::set<std::string> before = names_in(".");
        ASSERT_EQ(begin_sheet(name, sheet), 0);
        ASSERT_NE(sheet.stream, nullptr);
        std::fputs(text, sheet.stream);
        std::set<std::string> added = names_in(".");
        for (const std::string& old : before)
            added.erase(old);
        ASSERT_EQ(added.size(), kNamesWhileWriting);
        for (std::string temp : added) {
            EXPECT_TRUE(is_hidden(temp)) << temp;
            std::transform(temp.begin(), temp.end(), temp.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_TRUE(!temp.ends_with(".mpc") && !temp.ends_with(".mp+")) << temp;
        }
    }
};

TEST_F(Sheet, CommitPutsTheSheetOnItsNameOnlyWhenComplete)
{
    // Longer than the new sheet, so one written over it in place would
    // keep its tail.
    const std::string old_text(4096, 'o');
    write_file("old.cue", old_text);
    struct Case {
        const char* name;
        bool existed;
    };
    for (const Case& c : {Case{"new.cue", false}, Case{"old.cue", true}}) {
        SCOPED_TRACE(c.name);
        SheetFile sheet;
        begin_and_write(c.name, sheet, "TITLE \"X\"");
        // Until the commit the name holds what it held before.
        EXPECT_EQ(fs::exists(c.name), c.existed);
        EXPECT_EQ(read_file(c.name), c.existed ? old_text : "");
        ASSERT_EQ(commit_sheet(sheet), 0);
        EXPECT_EQ(sheet.stream, nullptr);
        EXPECT_EQ(read_file(c.name), "TITLE \"X\"");
    }
    EXPECT_EQ(names_in("."), (std::set<std::string>{"new.cue", "old.cue"}));
}

TEST_F(Sheet, DiscardOrDestructionLeavesNothingBehind)
{
    write_file("old.cue", "old");
    for (const char* name : {"new.cue", "old.cue"}) {
        SCOPED_TRACE(name);
        {
            SheetFile sheet;
            begin_and_write(name, sheet, "lost");
            discard_sheet(sheet);
            discard_sheet(sheet);
        }
        {
            SheetFile sheet;
            begin_and_write(name, sheet, "lost");
        }
        EXPECT_EQ(names_in("."), std::set<std::string>{"old.cue"});
        EXPECT_EQ(read_file("old.cue"), "old");
    }
}

TEST_F(Sheet, BeginRefusesDirectoriesAndNamesWithoutAPlace)
{
    fs::create_directory("folder.cue");
    for (const char* name : {"folder.cue", "missing/x.cue", "", "."})
        expect_begin_refused(name);
    EXPECT_EQ(names_in("."), std::set<std::string>{"folder.cue"});
}

TEST_F(Sheet, FailedCommitRemovesTheTemporaryFile)
{
    SheetFile sheet;
    begin_and_write("album.cue", sheet, "text");
    // Something that cannot be replaced by a file takes the name meanwhile.
    fs::create_directory("album.cue");
    write_file((fs::path("album.cue") / "inside").string(), "x");
    EXPECT_EQ(commit_sheet(sheet), -1);
    EXPECT_EQ(sheet.stream, nullptr);
    EXPECT_EQ(names_in("."), std::set<std::string>{"album.cue"});
    EXPECT_TRUE(fs::is_directory("album.cue"));
}

}  // namespace
