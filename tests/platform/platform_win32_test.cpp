// The Windows platform layer: conversion to the ANSI code page, full paths,
// the run-time's directory search with its attribute bits, files known by
// volume and index, and what is particular to a sheet written here (text
// mode, the hidden mark, device names); tests/platform/sheet_test.cpp has
// the rest.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Win32Text, ConvertsToCodePage1252)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    struct Case {
        const char* name;
        std::vector<uint16_t> units;
        std::string text;
    };
    const Case cases[] = {
        {"ascii", {'S', 'o', 'n', 'g', 0}, "Song"},
        {"latin and euro", {'C', 'a', 'f', 0xE9, ' ', 0x20AC, 0}, "Caf\xE9 \x80"},
        {"letters the page lacks", {0x6771, 0x4EAC, 0}, "??"},
        {"lone surrogate", {'a', 0xD800, 'b', 0}, "a?b"},
        // The page has no emoji; a pair stays one character, one "?".
        {"surrogate pair", {'a', 0xD83C, 0xDFB5, 'b', 0}, "a?b"},
        {"two pairs", {0xD83C, 0xDFB5, 0xD83D, 0xDE00, 0}, "??"},
        {"stops at nul", {'a', 0, 'b', 0}, "a"},
        {"empty", {0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        EXPECT_EQ(convert_to_code_page(c.units.data(), c.units.size(), out), 0);
        EXPECT_EQ(out, c.text);
    }
}

class Win32Directory : public fixture::ScratchDirectory {
protected:
    // The run-time lists in an order of its own, which the platform layer
    // passes on; the checks compare sorted lists.
    static std::vector<Found> sorted(std::vector<Found> found)
    {
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(Win32Directory, FullPathJoinsTheCurrentDirectoryAndTheName)
{
    const std::string cwd = fs::current_path().string();
    const std::string expected = cwd + "\\01 Intro.mpc";
    std::string full;
    ASSERT_EQ(make_full_path("01 Intro.mpc", 4096, full), 0);
    EXPECT_EQ(full, expected);
    ASSERT_EQ(make_full_path("sub/x.cue", 4096, full), 0);
    EXPECT_EQ(full, cwd + "\\sub\\x.cue");
    // The limit counts the terminating NUL.
    EXPECT_EQ(make_full_path("01 Intro.mpc", expected.size() + 1, full), 0);
    EXPECT_EQ(make_full_path("01 Intro.mpc", expected.size(), full), -1);
}

TEST_F(Win32Directory, SearchReportsTheHiddenAndSubdirectoryBits)
{
    for (const char* name : {"b.mpc", "a.MPC", "marked.mpc", "notes.txt", "a.mpc.bak", "x.mp+"})
        write_file(name, "");
    ASSERT_TRUE(SetFileAttributesA("marked.mpc", FILE_ATTRIBUTE_HIDDEN));
    fs::create_directory("disc.mpc");
    EXPECT_EQ(sorted(search(".mpc", SearchResult::matched)), (std::vector<Found>{
                                     {"a.MPC", false, false},
                                     {"b.mpc", false, false},
                                     {"disc.mpc", false, true},
                                     {"marked.mpc", true, false},
                                 }));
    EXPECT_EQ(sorted(search(".mp+", SearchResult::matched)), (std::vector<Found>{{"x.mp+", false, false}}));
    search(".flac", SearchResult::none);
}

TEST_F(Win32Directory, FilesAreKnownByVolumeAndIndex)
{
    write_file("a.mpc", "a");
    write_file("b.mpc", "b");
    ASSERT_TRUE(CreateHardLinkA("same.cue", "a.mpc", nullptr));
    FileId a, b, same, missing;
    ASSERT_EQ(file_id_of("a.mpc", a), 0);
    ASSERT_EQ(file_id_of("b.mpc", b), 0);
    ASSERT_EQ(file_id_of("same.cue", same), 0);
    EXPECT_TRUE(same_file(a, same));
    EXPECT_FALSE(same_file(a, b));
    EXPECT_EQ(file_id_of("missing.cue", missing), -1);
    EXPECT_FALSE(same_file(missing, missing));

    InputFile input;
    ASSERT_EQ(open_input_file("same.cue", input), 0);
    EXPECT_TRUE(same_file(input.id, a));
    EXPECT_EQ(input.size, 1u);
}

class Win32Sheet : public Win32Directory {};

// The sheet is written in text mode, and the hidden mark that kept the work
// in progress out of the scan does not stay on the finished file, whether it
// is new or replaces one.
TEST_F(Win32Sheet, CommitWritesCrLfLinesAndClearsTheHiddenMark)
{
    write_file("old.cue", std::string(4096, 'o'));
    for (const char* name : {"new.cue", "old.cue"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(write_sheet(name, "TITLE \"X\"\n  TRACK 01 AUDIO\n"), 0);
        EXPECT_EQ(read_file(name), "TITLE \"X\"\r\n  TRACK 01 AUDIO\r\n");
        const DWORD attributes = GetFileAttributesA(name);
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
    EXPECT_EQ(names_in("."), (std::set<std::string>{"new.cue", "old.cue"}));
}

TEST_F(Win32Sheet, BeginRefusesBackslashedNamesAndTheNulDevice)
{
    fs::create_directory("folder.cue");
    for (const char* name : {"folder.cue\\", "missing\\x.cue", "NUL"})
        expect_begin_refused(name);
    EXPECT_EQ(names_in("."), std::set<std::string>{"folder.cue"});
}

}  // namespace
