// The Windows platform layer: conversion to the ANSI code page, full paths,
// the run-time's directory search with its attribute bits, files known by
// volume and index, and a sheet written in text mode behind a hidden name
// that is moved onto its own only when complete.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.hpp"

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

// Each test runs in a fresh directory of its own, made current.
class Win32Directory : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() /
                     ("velumir-" + std::to_string(GetCurrentProcessId()) + "-" + info->name());
        fs::remove_all(directory_);
        ASSERT_TRUE(fs::create_directory(directory_));
        previous_ = fs::current_path();
        fs::current_path(directory_);
    }

    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

    static void write_file(const std::string& name, const std::string& content)
    {
        std::ofstream(name, std::ios::binary) << content;
    }

    static std::string read_file(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static bool is_hidden(const std::string& name)
    {
        const DWORD attributes = GetFileAttributesA(name.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    }

    static std::set<std::string> names_in(const fs::path& directory)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path directory_;
    fs::path previous_;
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

using Found = std::tuple<std::string, bool, bool>;  // name, hidden, directory

std::vector<Found> search(const char* extension, SearchResult expected_result)
{
    std::vector<FoundEntry> found{{"stale", false, false}};
    EXPECT_EQ(search_directory(extension, found), expected_result) << extension;
    std::vector<Found> out;
    for (const FoundEntry& entry : found)
        out.emplace_back(entry.name, entry.hidden, entry.directory);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Win32Directory, SearchReportsTheHiddenAndSubdirectoryBits)
{
    for (const char* name : {"b.mpc", "a.MPC", "marked.mpc", "notes.txt", "a.mpc.bak", "x.mp+"})
        write_file(name, "");
    ASSERT_TRUE(SetFileAttributesA("marked.mpc", FILE_ATTRIBUTE_HIDDEN));
    fs::create_directory("disc.mpc");
    EXPECT_EQ(search(".mpc", SearchResult::matched), (std::vector<Found>{
                                     {"a.MPC", false, false},
                                     {"b.mpc", false, false},
                                     {"disc.mpc", false, true},
                                     {"marked.mpc", true, false},
                                 }));
    EXPECT_EQ(search(".mp+", SearchResult::matched), (std::vector<Found>{{"x.mp+", false, false}}));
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

class Win32Sheet : public Win32Directory {
protected:
    // Begins `name`, writes `text` and checks the work in progress hides
    // behind one extra hidden name that no scan would take for a track.
    static void begin_and_write(const char* name, SheetFile& sheet, const char* text)
    {
        const std::set<std::string> before = names_in(".");
        ASSERT_EQ(begin_sheet(name, sheet), 0);
        ASSERT_NE(sheet.stream, nullptr);
        std::fputs(text, sheet.stream);
        std::set<std::string> added = names_in(".");
        for (const std::string& old : before)
            added.erase(old);
        ASSERT_EQ(added.size(), 1u);
        std::string temp = *added.begin();
        EXPECT_TRUE(is_hidden(temp)) << temp;
        std::transform(temp.begin(), temp.end(), temp.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_TRUE(!temp.ends_with(".mpc") && !temp.ends_with(".mp+")) << temp;
    }
};

TEST_F(Win32Sheet, CommitMovesTheTextModeSheetOntoItsName)
{
    write_file("old.cue", std::string(4096, 'o'));
    for (const char* name : {"new.cue", "old.cue"}) {
        SCOPED_TRACE(name);
        SheetFile sheet;
        begin_and_write(name, sheet, "TITLE \"X\"\n  TRACK 01 AUDIO\n");
        ASSERT_EQ(commit_sheet(sheet), 0);
        EXPECT_EQ(read_file(name), "TITLE \"X\"\r\n  TRACK 01 AUDIO\r\n");
        EXPECT_FALSE(is_hidden(name));
    }
    EXPECT_EQ(names_in("."), (std::set<std::string>{"new.cue", "old.cue"}));
}

TEST_F(Win32Sheet, DiscardOrDestructionLeavesNothingBehind)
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

TEST_F(Win32Sheet, BeginRefusesNamesThatCannotBeASheet)
{
    fs::create_directory("folder.cue");
    for (const char* name : {"folder.cue", "folder.cue\\", "missing\\x.cue", "missing/x.cue", "", ".", "NUL"}) {
        SCOPED_TRACE(name);
        SheetFile sheet;
        EXPECT_EQ(begin_sheet(name, sheet), -1);
        EXPECT_EQ(sheet.stream, nullptr);
    }
    EXPECT_EQ(names_in("."), std::set<std::string>{"folder.cue"});
}

TEST_F(Win32Sheet, FailedMoveRemovesTheTemporaryFile)
{
    SheetFile sheet;
    begin_and_write("album.cue", sheet, "text");
    // Something that cannot be replaced by a file takes the name meanwhile.
    fs::create_directory("album.cue");
    write_file("album.cue\\inside", "x");
    EXPECT_EQ(commit_sheet(sheet), -1);
    EXPECT_EQ(sheet.stream, nullptr);
    EXPECT_EQ(names_in("."), std::set<std::string>{"album.cue"});
    EXPECT_TRUE(fs::is_directory("album.cue"));
}

}  // namespace
