// The Windows platform layer: conversion to the ANSI code page (1252, or
// UTF-8) and 8-bit text read in it, names beyond the code page, full paths, the wide directory search
// with its attribute bits, files known by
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

TEST(Win32Text, ConvertsToCodePage1252WithItsBestFit)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    struct Case {
        const char* name;
        std::string utf8;
        std::string text;
    };
    const Case cases[] = {
        {"ascii", "Song", "Song"},
        {"latin and euro", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},
        {"letters the page lacks", "\xE6\x9D\xB1\xE4\xBA\xAC", "??"},
        // The page has no emoji; a pair stays one character, one "?".
        {"beyond 16 bits", "a\xF0\x9F\x8E\xB5" "b", "a?b"},
        {"two beyond 16 bits", "\xF0\x9F\x8E\xB5\xF0\x9F\x98\x80", "??"},
        // What the page lacks, its best fit where it has one.
        {"best fit", "T\xC5\x8Dky\xC5\x8D", "Tokyo"},
        {"best fit and ?", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "O\xB5??a"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        convert_to_charset(c.utf8, SheetCharset::system, out);
        EXPECT_EQ(out, c.text);
        convert_to_charset(c.utf8, SheetCharset::utf8, out);
        EXPECT_EQ(out, c.utf8);
    }
}

// The ANSI code page is the 8-bit set here: all of it, the bytes 1252
// leaves undefined included, which come back to the same bytes.
TEST(Win32Text, EightBitTextIsInTheCodePage)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    struct Case {
        const char* name;
        std::string bytes, utf8;
    } cases[] = {
        {"ascii", "Song", "Song"},
        {"code page 1252", "Caf\xE9 \x80\x93", "Caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C"},
        {"undefined in 1252", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_TRUE(decode_system_8bit(c.bytes, out));
        EXPECT_EQ(out, c.utf8);
        std::string back;
        convert_to_charset(out, SheetCharset::system, back);
        EXPECT_EQ(back, c.bytes);
    }
}

// Where the ANSI code page is UTF-8 (65001), the system's sheets and
// messages are UTF-8 in every respect, as --utf8 makes them: nothing
// becomes "?", and 8-bit text has no code page of its own to be read in.
TEST(Win32Text, Utf8CodePageKeepsEveryCharacter)
{
    if (GetACP() != CP_UTF8)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not UTF-8";
    const std::string text = "Smile \xF0\x9F\x98\x80 \xF0\xA0\x80\x8B T\xC5\x8Dky\xC5\x8D";
    std::string out;
    convert_to_charset(text, SheetCharset::system, out);
    EXPECT_EQ(out, text);
    out = "untouched";
    EXPECT_FALSE(decode_system_8bit("Caf\xE9", out));
    EXPECT_EQ(out, "untouched");
    const std::string name = "03 \xF0\x9F\x98\x80 \xE6\x97\xA5.mpc";
    EXPECT_TRUE(name_fits_system_charset(name));
    EXPECT_EQ(name_in_charset(name, SheetCharset::system), name);
    EXPECT_EQ(shown_name(name), name);
    EXPECT_EQ(shown_name("a\nb \xED\xA0\x80.mpc"), "a?b ?.mpc");
}

// Names are UTF-8 here. A name fits the code page only when it comes back
// unchanged: a best fit would name another file.
TEST(Win32Names, FitTheCodePageOnlyExactly)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    struct Case {
        const char* name;
        std::string utf8;
        bool fits;
        std::string in_code_page;
    } cases[] = {
        {"ascii", "01 Intro.mpc", true, "01 Intro.mpc"},
        {"latin", "Caf\xC3\xA9.mpc", true, "Caf\xE9.mpc"},
        {"japanese", "01 \xE6\x97\xA5\xE6\x9C\xAC.mpc", false, "01 ??.mpc"},
        {"no best fit for a name", "T\xC5\x8Dky\xC5\x8D.mpc", false, "T?ky?.mpc"},
        {"one ? for a character beyond 16 bits", "\xF0\x9F\x98\x80.mpc", false, "?.mpc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(name_fits_system_charset(c.utf8), c.fits);
        EXPECT_EQ(shown_name(c.utf8), c.in_code_page);
        EXPECT_EQ(name_in_charset(c.utf8, SheetCharset::utf8), c.utf8);
        if (c.fits) {
            EXPECT_EQ(name_in_charset(c.utf8, SheetCharset::system), c.in_code_page);
        }
    }
    // A message is one line, whatever a name holds; the sheet names the file.
    const std::string controls = "a\nb\rc\td\x7F\x1B\xC3\xA9.mpc";
    EXPECT_EQ(shown_name(controls), "a?b?c?d??\xE9.mpc");
    EXPECT_EQ(name_in_charset(controls, SheetCharset::system), "a\nb\rc\td\x7F\x1B\xE9.mpc");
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
    ASSERT_EQ(make_full_path("", "01 Intro.mpc", 4096, full), 0);
    EXPECT_EQ(full, expected);
    ASSERT_EQ(make_full_path("", "sub/x.cue", 4096, full), 0);
    EXPECT_EQ(full, cwd + "\\sub\\x.cue");
    // The limit counts the terminating NUL.
    EXPECT_EQ(make_full_path("", "01 Intro.mpc", expected.size() + 1, full), 0);
    EXPECT_EQ(make_full_path("", "01 Intro.mpc", expected.size(), full), -1);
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
    InputFile a, b, same, missing;
    ASSERT_EQ(open_input_file(Folder(), "a.mpc", a), 0);
    ASSERT_EQ(open_input_file(Folder(), "b.mpc", b), 0);
    ASSERT_EQ(open_input_file(Folder(), "same.cue", same), 0);
    EXPECT_TRUE(same_file(a.id, same.id));
    EXPECT_FALSE(same_file(a.id, b.id));
    EXPECT_EQ(open_input_file(Folder(), "missing.cue", missing), -1);
    EXPECT_FALSE(same_file(missing.id, missing.id));
    EXPECT_EQ(same.size, 1u);
}

// Wine puts Windows names on a Unix file system as UTF-8, which has no form
// for a lone surrogate: there such a name cannot be made at all.
bool under_wine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool create_file(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, "ab", 2, &written, nullptr);
    CloseHandle(file);
    return true;
}

// Every name a directory holds is found and opened as it is, also beyond
// the code page and beyond 260 characters.
TEST_F(Win32Directory, NamesOutsideTheCodePageAndLongPathsAreReached)
{
    const std::wstring folder(120, L'd');
    const std::wstring long_name = L"\\\\?\\" + (fs::current_path() / folder).wstring() + L"\\" +
                                   std::wstring(150, L'x') + L".mpc";
    fs::create_directory(fs::path(folder));
    ASSERT_TRUE(create_file(long_name));
    std::vector<Found> expected;
    const std::pair<std::wstring, std::string> names[] = {
        {L"01 \x65E5\x672C.mpc", "01 \xE6\x97\xA5\xE6\x9C\xAC.mpc"},
        {L"02 \xD83D\xDE00.mpc", "02 \xF0\x9F\x98\x80.mpc"},
        {L"03 \xD800.mpc", "03 \xED\xA0\x80.mpc"},
    };
    for (const auto& [wide, utf8] : names) {
        const bool lone_surrogate = wide.find(L'\xD800') != std::wstring::npos;
        if (create_file(wide))
            expected.emplace_back(utf8, false, false);
        else
            EXPECT_TRUE(lone_surrogate && under_wine()) << utf8 << ": error " << GetLastError();
    }
    EXPECT_EQ(sorted(search(".mpc", SearchResult::matched)), expected);
    const std::string long_utf8 = std::string(120, 'd') + "\\" + std::string(150, 'x') + ".mpc";
    std::vector<std::string> reached = {long_utf8};
    for (const Found& found : expected)
        reached.push_back(std::get<0>(found));
    for (const std::string& name : reached) {
        SCOPED_TRACE(name);
        InputFile input, again;
        ASSERT_EQ(open_input_file(Folder(), name.c_str(), input), 0);
        EXPECT_EQ(input.size, 2u);
        EXPECT_EQ(open_input_file(Folder(), name.c_str(), again), 0);
        EXPECT_TRUE(same_file(again.id, input.id));
    }
    std::string full;
    ASSERT_EQ(make_full_path("", long_utf8, 4096, full), 0);
    EXPECT_EQ(full, fs::current_path().string() + "\\" + long_utf8);
    // The run-time's own calls cannot remove a path this long.
    EXPECT_TRUE(DeleteFileW(long_name.c_str()));
    EXPECT_TRUE(RemoveDirectoryW((L"\\\\?\\" + (fs::current_path() / folder).wstring()).c_str()));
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

// A sheet's name may lie outside the code page, and its path beyond 260
// characters.
TEST_F(Win32Sheet, NamesOutsideTheCodePageAndLongPathsAreWritten)
{
    const std::string folder(200, 'd');
    fs::create_directory(folder);
    const std::string names[] = {"\xE6\x9D\xB1\xE4\xBA\xAC.cue", folder + "\\" + std::string(80, 'c') + ".cue"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(write_sheet(name.c_str(), "TITLE \"X\"\n"), 0);
        ASSERT_EQ(write_sheet(name.c_str(), "TITLE \"Y\"\n"), 0);
        InputFile input;
        ASSERT_EQ(open_input_file(Folder(), name.c_str(), input), 0);
        EXPECT_EQ(input.size, 11u);
    }
    // Nothing else was left beside it; the run-time's own calls cannot
    // remove a path this long.
    const std::wstring long_folder = L"\\\\?\\" + (fs::current_path() / folder).wstring();
    EXPECT_TRUE(DeleteFileW((long_folder + L"\\" + std::wstring(80, L'c') + L".cue").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(long_folder.c_str()));
}

TEST_F(Win32Sheet, BeginRefusesBackslashedNamesAndTheNulDevice)
{
    fs::create_directory("folder.cue");
    for (const char* name : {"folder.cue\\", "missing\\x.cue", "NUL"})
        expect_begin_refused(name);
    EXPECT_EQ(names_in("."), std::set<std::string>{"folder.cue"});
}

}  // namespace
