// The POSIX platform layer: text conversion, full paths, the directory
// search and writing a sheet so that it replaces its name only when complete.
// Locales, FIFOs, symbolic links and permission bits are POSIX matters, so a
// Windows build compiles none of this.
#ifndef _WIN32
#include "platform/platform.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

void use_locale(const char* name)
{
    setenv("LC_ALL", name, 1);
    init_platform();
}

struct TextCase {
    const char* name;
    std::vector<uint16_t> units;
    std::string text;
};

void expect_conversions(const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        EXPECT_EQ(convert_to_code_page(c.units.data(), c.units.size(), out), 0);
        EXPECT_EQ(out, c.text);
    }
}

TEST(PlatformText, Utf8LocaleKeepsBmpTextAndReplacesSurrogates)
{
    use_locale("C.UTF-8");
    expect_conversions({
        {"ascii", {'S', 'o', 'n', 'g', 0}, "Song"},
        {"two-byte edges", {0x80, 0x7FF, 0}, "\xC2\x80\xDF\xBF"},
        {"three-byte edges", {0x800, 0xFFFD, 0xFFFF, 0}, "\xE0\xA0\x80\xEF\xBF\xBD\xEF\xBF\xBF"},
        {"latin and euro", {'C', 'a', 'f', 0xE9, ' ', 0x20AC, 0}, "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"lone surrogates", {'a', 0xD800, 'b', 0xDFFF, 0}, "a?b?"},
        {"surrogate pair not joined", {0xD83C, 0xDFB5, 0}, "??"},
        {"stops at nul", {'a', 0, 'b', 0}, "a"},
        {"empty", {0}, ""},
    });
    // The count ends the units even where no NUL does.
    const uint16_t units[] = {'a', 'b', 'c', 'd', 0};
    std::string out;
    EXPECT_EQ(convert_to_code_page(units, 2, out), 0);
    EXPECT_EQ(out, "ab");
}

TEST(PlatformText, AsciiLocaleReplacesEveryNonAsciiUnit)
{
    use_locale("C");
    expect_conversions({
        {"ascii", {'S', 'o', 'n', 'g', 0}, "Song"},
        {"latin and euro", {'C', 'a', 'f', 0xE9, ' ', 0x20AC, 0}, "Caf? ?"},
        {"surrogate", {0xD800, 'x', 0}, "?x"},
    });
    use_locale("C.UTF-8");
}

TEST(PlatformPath, JoinsTheCurrentDirectoryAndTheName)
{
    const std::string cwd = fs::current_path().string();
    const std::string name = "01 Intro.mpc";
    const std::string expected = cwd + "/" + name;
    std::string full;
    ASSERT_EQ(make_full_path(name, 4096, full), 0);
    EXPECT_EQ(full, expected);
    // The limit counts the terminating NUL.
    EXPECT_EQ(make_full_path(name, expected.size() + 1, full), 0);
    EXPECT_EQ(make_full_path(name, expected.size(), full), -1);
    EXPECT_EQ(make_full_path(std::string(5000, 'n'), 4096, full), -1);
}

// Each test runs in a fresh directory of its own, made current.
class PlatformDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "velumir-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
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

    static unsigned mode_of(const std::string& name) { return static_cast<unsigned>(fs::status(name).permissions()); }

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

class PlatformSearch : public PlatformDirectory {};

using Found = std::tuple<std::string, bool, bool>;  // name, hidden, directory

std::vector<Found> search(const char* extension, SearchResult expected_result)
{
    std::vector<FoundEntry> found{{"stale", false, false}};
    EXPECT_EQ(search_directory(extension, found), expected_result) << extension;
    std::vector<Found> out;
    for (const FoundEntry& entry : found)
        out.emplace_back(entry.name, entry.hidden, entry.directory);
    return out;
}

TEST_F(PlatformSearch, ListsMatchingEntriesSortedWithoutRegardToCase)
{
    for (const char* name : {"b.mpc", "a.mpc", "A.MPC", "c.Mpc", "Zulu.mpc", ".hidden.mpc", "notes.txt", "mpc", "a.mpc.bak",
                             "x.mp+", ".y.MP+"})
        write_file(name, "");
    fs::create_directory("sub.mpc");
    ASSERT_EQ(mkfifo("pipe.mpc", 0600), 0);
    fs::create_symlink("nowhere", "dangling.mpc");
    fs::create_directory_symlink("sub.mpc", "dirlink.mpc");
    fs::create_symlink("b.mpc", "filelink.mpc");

    EXPECT_EQ(search(".mpc", SearchResult::matched), (std::vector<Found>{
                                     {".hidden.mpc", true, false},
                                     {"A.MPC", false, false},
                                     {"a.mpc", false, false},
                                     {"b.mpc", false, false},
                                     {"c.Mpc", false, false},
                                     {"dangling.mpc", false, false},
                                     {"dirlink.mpc", false, true},
                                     {"filelink.mpc", false, false},
                                     {"pipe.mpc", false, true},
                                     {"sub.mpc", false, true},
                                     {"Zulu.mpc", false, false},
                                 }));
    EXPECT_EQ(search(".mp+", SearchResult::matched), (std::vector<Found>{{".y.MP+", true, false}, {"x.mp+", false, false}}));
    search(".flac", SearchResult::none);
}

TEST_F(PlatformSearch, HiddenOrDirectoryMatchesStillCount)
{
    fs::create_directory("disc.mpc");
    write_file(".only.mpc", "");
    EXPECT_EQ(search(".mpc", SearchResult::matched), (std::vector<Found>{{".only.mpc", true, false}, {"disc.mpc", false, true}}));
}

class PlatformSheet : public PlatformDirectory {
protected:
    // A mask unlike the usual 022, so a new sheet's mode shows it was applied.
    void SetUp() override { PlatformDirectory::SetUp(), previous_mask_ = umask(027); }
    void TearDown() override { umask(previous_mask_), PlatformDirectory::TearDown(); }

    // Begins `name`, writes `text` and checks the work in progress hides
    // behind one extra name that no scan would take for a track.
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
        EXPECT_EQ(temp[0], '.') << temp;
        std::transform(temp.begin(), temp.end(), temp.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_TRUE(!temp.ends_with(".mpc") && !temp.ends_with(".mp+")) << temp;
    }

    mode_t previous_mask_ = 0;
};

TEST_F(PlatformSheet, CommitCreatesANewSheetWithTheUsualMode)
{
    SheetFile sheet;
    begin_and_write("album.cue", sheet, "TITLE \"X\"\n");
    EXPECT_FALSE(fs::exists("album.cue"));
    ASSERT_EQ(commit_sheet(sheet), 0);
    EXPECT_EQ(read_file("album.cue"), "TITLE \"X\"\n");
    EXPECT_EQ(mode_of("album.cue"), 0640u);
    EXPECT_EQ(names_in("."), std::set<std::string>{"album.cue"});
}

TEST_F(PlatformSheet, DiscardOrDestructionLeavesNothingBehind)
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

TEST_F(PlatformSheet, CommitReplacesAnExistingFileKeepingItsMode)
{
    write_file("album.cue", "old sheet");
    fs::permissions("album.cue", fs::perms(0604));
    SheetFile sheet;
    begin_and_write("album.cue", sheet, "new sheet");
    EXPECT_EQ(read_file("album.cue"), "old sheet");
    ASSERT_EQ(commit_sheet(sheet), 0);
    EXPECT_EQ(read_file("album.cue"), "new sheet");
    EXPECT_EQ(mode_of("album.cue"), 0604u);
    EXPECT_EQ(names_in("."), std::set<std::string>{"album.cue"});
}

TEST_F(PlatformSheet, SymbolicLinkNameStaysALink)
{
    write_file("target.cue", "old");
    fs::create_symlink("target.cue", "link.cue");
    // A link to a file yet to be made, in another directory: the sheet is
    // made there, and nothing is left beside the link.
    fs::create_directory("real");
    fs::create_symlink("real/made.cue", "dangling.cue");
    for (const char* name : {"link.cue", "dangling.cue"}) {
        SCOPED_TRACE(name);
        SheetFile sheet;
        ASSERT_EQ(begin_sheet(name, sheet), 0);
        std::fputs("new", sheet.stream);
        ASSERT_EQ(commit_sheet(sheet), 0);
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_EQ(read_file(name), "new");
    }
    EXPECT_EQ(read_file("target.cue"), "new");
    EXPECT_EQ(names_in("."), (std::set<std::string>{"dangling.cue", "link.cue", "real", "target.cue"}));
    EXPECT_EQ(names_in("real"), std::set<std::string>{"made.cue"});
}

TEST_F(PlatformSheet, BeginRefusesNamesThatCannotBeASheet)
{
    fs::create_directory("folder.cue");
    ASSERT_EQ(mkfifo("pipe.cue", 0600), 0);
    // With a reader waiting, the FIFO could be opened for writing: it must
    // still be refused for not being a file.
    const int reader = open("pipe.cue", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    write_file("locked.cue", "keep");
    fs::permissions("locked.cue", fs::perms(0444));
    std::vector<const char*> names = {"folder.cue", "pipe.cue", "missing/x.cue", "", "."};
    // The superuser may write any file, so a read-only one refuses only others.
    if (geteuid() != 0)
        names.push_back("locked.cue");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SheetFile sheet;
        EXPECT_EQ(begin_sheet(name, sheet), -1);
        EXPECT_EQ(sheet.stream, nullptr);
    }
    close(reader);
    EXPECT_EQ(names_in("."), (std::set<std::string>{"folder.cue", "locked.cue", "pipe.cue"}));
    EXPECT_EQ(read_file("locked.cue"), "keep");
}

TEST_F(PlatformSheet, FailedRenameRemovesTheTemporaryFile)
{
    SheetFile sheet;
    begin_and_write("album.cue", sheet, "text");
    // Something that cannot be replaced by a file takes the name meanwhile.
    fs::create_directory("album.cue");
    write_file("album.cue/inside", "x");
    EXPECT_EQ(commit_sheet(sheet), -1);
    EXPECT_EQ(sheet.stream, nullptr);
    EXPECT_EQ(names_in("."), std::set<std::string>{"album.cue"});
    EXPECT_TRUE(fs::is_directory("album.cue"));
}

}  // namespace

#endif  // _WIN32
