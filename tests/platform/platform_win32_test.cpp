// The Windows platform layer: conversion to the ANSI code page and to
// UTF-8, names beyond the code page, full paths, the wide directory search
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
        EXPECT_EQ(convert_to_code_page(c.units.data(), c.units.size(), SheetCharset::system, out), 0);
        EXPECT_EQ(out, c.text);
    }
}

// What the page lacks, its best fit where it has one; a UTF-8 sheet keeps all.
TEST(Win32Text, BestFitInTheCodePageAndEverythingInUtf8)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    const std::vector<uint16_t> tokyo = {'T', 0x14D, 'k', 'y', 0x14D, 0};
    const std::vector<uint16_t> omega = {0x3A9, 0x3BC, 0x3AD, 0x3B3, 0x3B1, 0};
    std::string out;
    EXPECT_EQ(convert_to_code_page(tokyo.data(), tokyo.size(), SheetCharset::system, out), 0);
    EXPECT_EQ(out, "Tokyo");
    EXPECT_EQ(convert_to_code_page(omega.data(), omega.size(), SheetCharset::system, out), 0);
    EXPECT_EQ(out, "O\xB5??a");
    EXPECT_EQ(convert_to_code_page(tokyo.data(), tokyo.size(), SheetCharset::utf8, out), 0);
    EXPECT_EQ(out, "T\xC5\x8Dky\xC5\x8D");
}

// The ANSI code page is the 8-bit convention here: its sheets keep such
// bytes; a UTF-8 sheet keeps UTF-8 and converts the rest from the page.
TEST(Win32Text, EightBitTextIsKeptOrTakenFromTheCodePage)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    struct Case {
        const char* name;
        std::string bytes, system, utf8;
    } cases[] = {
        {"ascii", "Song", "Song", "Song"},
        {"code page 1252", "Caf\xE9 \x80", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"utf-8", "Caf\xC3\xA9", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(convert_8bit_text(c.bytes, SheetCharset::system, out), 0);
        EXPECT_EQ(out, c.system);
        EXPECT_EQ(convert_8bit_text(c.bytes, SheetCharset::utf8, out), 0);
        EXPECT_EQ(out, c.utf8);
    }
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
    ASSERT_EQ(make_full_path(Folder(), "01 Intro.mpc", 4096, full), 0);
    EXPECT_EQ(full, expected);
    ASSERT_EQ(make_full_path(Folder(), "sub/x.cue", 4096, full), 0);
    EXPECT_EQ(full, cwd + "\\sub\\x.cue");
    // The limit counts the terminating NUL.
    EXPECT_EQ(make_full_path(Folder(), "01 Intro.mpc", expected.size() + 1, full), 0);
    EXPECT_EQ(make_full_path(Folder(), "01 Intro.mpc", expected.size(), full), -1);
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
    ASSERT_EQ(make_full_path(Folder(), long_utf8, 4096, full), 0);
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
