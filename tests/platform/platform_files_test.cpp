// The POSIX platform layer's files: full paths, the directory search, and
// what is particular to a sheet written here (its mode, FIFOs, files it may
// not write); tests/platform/sheet_test.cpp has the rest, and
// tests/e2e/test_safety.py a sheet named by a link. FIFOs,
// symbolic links and permission bits are POSIX matters, so a Windows build
// compiles none of this.
#ifndef _WIN32
#include "platform/platform.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

TEST(PlatformPath, JoinsTheCurrentDirectoryAndTheName)
{
    const std::string cwd = fs::current_path().string();
    const std::string name = "01 Intro.mpc";
    const std::string expected = cwd + "/" + name;
    std::string full;
    ASSERT_EQ(make_full_path("", name, 4096, full), 0);
    EXPECT_EQ(full, expected);
    // The limit counts the terminating NUL.
    EXPECT_EQ(make_full_path("", name, expected.size() + 1, full), 0);
    EXPECT_EQ(make_full_path("", name, expected.size(), full), -1);
    EXPECT_EQ(make_full_path("", std::string(5000, 'n'), 4096, full), -1);
    // A directory of the walk: its own path, the current directory's
    // untouched, with one separator whether or not the path ends in one.
    for (const char* directory : {"/music/Artist/Album", "/music/Artist/Album/"}) {
        ASSERT_EQ(make_full_path(directory, name, 4096, full), 0);
        EXPECT_EQ(full, "/music/Artist/Album/" + name);
    }
}

class PlatformSearch : public fixture::ScratchDirectory {};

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

// Names that tie or differ only past their first eight bytes, by case alone,
// or where lowering the case changes the order ('_' lies between the capitals
// and the small letters), come out as comparing their lower-cased bytes,
// then their bytes, puts them.
TEST_F(PlatformSearch, LongNamesSortLikeTheirLowerCasedBytes)
{
    const std::vector<std::string> names = {
        "Artist - Album - 10.mpc", "artist - album - 02.mpc", "Artist - Album - 02.mpc", "Artist - Album - 2.mpc",
        "Artist - Album.mpc",      "Artist -.mpc",            "abcdefgh.mpc",            "abcdefg.mpc",
        "abcdefgh_.mpc",           "abcdefghB.mpc",           "ABCDEFGHb.mpc",           "a_.mpc",
        "aB.mpc",                  "caf\xC3\xA9 b.mpc",       "caf\xC3\xA9.mpc",         "cafe.mpc",
    };
    for (const std::string& name : names)
        write_file(name.c_str(), "");
    const auto lowered = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
        return text;
    };
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
        return std::make_pair(lowered(a), a) < std::make_pair(lowered(b), b);
    });
    std::vector<Found> expected;
    for (const std::string& name : sorted)
        expected.emplace_back(name, false, false);
    EXPECT_EQ(search(".mpc", SearchResult::matched), expected);
}

TEST_F(PlatformSearch, HiddenOrDirectoryMatchesStillCount)
{
    fs::create_directory("disc.mpc");
    write_file(".only.mpc", "");
    EXPECT_EQ(search(".mpc", SearchResult::matched), (std::vector<Found>{{".only.mpc", true, false}, {"disc.mpc", false, true}}));
}

class PlatformSheet : public fixture::ScratchDirectory {
protected:
    // A mask unlike the usual 022, so a new sheet's mode shows it was applied.
    void SetUp() override { ScratchDirectory::SetUp(), previous_mask_ = umask(027); }
    void TearDown() override { umask(previous_mask_), ScratchDirectory::TearDown(); }

    static unsigned mode_of(const std::string& name) { return static_cast<unsigned>(fs::status(name).permissions()); }

    mode_t previous_mask_ = 0;
};

// The bytes go out as written, and the file gets the mode a new file would
// get, or keeps the one the file it replaces had.
TEST_F(PlatformSheet, CommitWritesLinesAsGivenWithTheUsualModes)
{
    write_file("kept.cue", "old sheet");
    fs::permissions("kept.cue", fs::perms(0604));
    const char* const text = "TITLE \"X\"\n  TRACK 01 AUDIO\n";
    for (const auto& [name, mode] : {std::pair{"new.cue", 0640u}, std::pair{"kept.cue", 0604u}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(write_sheet(name, text), 0);
        EXPECT_EQ(read_file(name), text);
        EXPECT_EQ(mode_of(name), mode);
    }
}

TEST_F(PlatformSheet, BeginRefusesFifosAndFilesItMayNotWrite)
{
    ASSERT_EQ(mkfifo("pipe.cue", 0600), 0);
    // With a reader waiting, the FIFO could be opened for writing: it must
    // still be refused for not being a file.
    const int reader = open("pipe.cue", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    expect_begin_refused("pipe.cue");
    close(reader);
    write_file("locked.cue", "keep");
    fs::permissions("locked.cue", fs::perms(0444));
    // The superuser may write any file, so a read-only one refuses only others.
    if (geteuid() != 0)
        expect_begin_refused("locked.cue");
    EXPECT_EQ(names_in("."), (std::set<std::string>{"locked.cue", "pipe.cue"}));
    EXPECT_EQ(read_file("locked.cue"), "keep");
}

}  // namespace

#endif  // _WIN32
