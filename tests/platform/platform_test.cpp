// The POSIX platform layer: text conversion, full paths, the directory
// search, and what is particular to a sheet written here (its mode, links,
// FIFOs, files it may not write); tests/platform/sheet_test.cpp has the rest.
// Locales, FIFOs, symbolic links and permission bits are POSIX matters, so a
// Windows build compiles none of this.
#ifndef _WIN32
#include "platform/platform.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

void use_locale(const char* name)
{
    setenv("LC_ALL", name, 1);
    set_up_locale();
}

struct TextCase {
    const char* name;
    std::string utf8;  // a tag value as read
    std::string text;  // in the sheet
};

void expect_conversions(const std::vector<TextCase>& cases, SheetCharset charset = SheetCharset::system)
{
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        convert_to_charset(c.utf8, charset, out);
        EXPECT_EQ(out, c.text);
    }
}

// 8-bit text in the locale's own set: its UTF-8, or none where the locale
// has no 8-bit set.
struct EightBitCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

void expect_8bit_decoded(const std::vector<EightBitCase>& cases)
{
    for (const EightBitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        EXPECT_TRUE(decode_system_8bit(c.bytes, out));
        EXPECT_EQ(out, c.utf8);
    }
}

// A plain-ASCII locale is what a run without any locale gets (or with one
// that is not installed): its sheets are UTF-8, not "?" for every letter.
// Neither it nor a UTF-8 locale has an 8-bit set of its own.
TEST(PlatformText, Utf8AndAsciiLocalesWriteUtf8AndHaveNo8BitSet)
{
    for (const char* locale : {"C.UTF-8", "C", "POSIX", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(locale);
        use_locale(locale);
        expect_conversions({
            {"ascii", "Song", "Song"},
            {"latin, euro, cjk", "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x9D\xB1", "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x9D\xB1"},
            {"beyond 16 bits", "a\xF0\x9F\x8E\xB5" "b", "a\xF0\x9F\x8E\xB5" "b"},
            {"empty", "", ""},
        });
        std::string out = "untouched";
        EXPECT_FALSE(decode_system_8bit("Caf\xE9", out));
        EXPECT_EQ(out, "untouched");
    }
    use_locale("C.UTF-8");
}

// Character sets other than UTF-8 and ASCII go through iconv, one character
// at a time. The locales are the test run's (tests/build_locales.sh, from the
// system's sources, Debian: locales), which LOCPATH then names.
class PlatformTextOther : public fixture::ScratchDirectory {
protected:
    void TearDown() override
    {
        unsetenv("LOCPATH");
        use_locale("C.UTF-8");
        fixture::ScratchDirectory::TearDown();
    }

    void use_built_locale(const std::string& source, const std::string& charmap)
    {
        const std::string name = source + "." + charmap;
        const char* built = std::getenv("VELUMIR_LOCPATH");
        ASSERT_NE(built, nullptr) << "VELUMIR_LOCPATH names no built locales (tests/build_locales.sh)";
        ASSERT_TRUE(fs::exists(fs::path(built) / name)) << name << " is not among the built locales in " << built;
        setenv("LOCPATH", built, 1);
        use_locale(name.c_str());
    }
};

TEST_F(PlatformTextOther, KeepsWhatTheSetHasAndReplacesEachOtherCharacterOnce)
{
    ASSERT_NO_FATAL_FAILURE(use_built_locale("zh_CN", "GB18030"));
    expect_conversions({
        {"latin and emoji", "a\xC3\xA9\xF0\x9F\x98\x80" "b", "a\xA8\xA6\x94\x39\xFC\x36" "b"},
        {"last of unicode", "\xF4\x8F\xBF\xBF", "\xE3\x32\x9A\x35"},
        {"lone and reversed surrogates", "\xED\xA0\x80x\xED\xB8\x80\xED\xA0\xBD", "?x??"},
    });
    ASSERT_NO_FATAL_FAILURE(use_built_locale("en_US", "ISO-8859-1"));
    expect_conversions({
        {"latin kept", "Caf\xC3\xA9", "Caf\xE9"},
        {"euro and emoji, one ? each", "\xE2\x82\xAC \xF0\x9F\x98\x80", "? ?"},
    });
    // Asked for, a UTF-8 sheet whatever the locale.
    expect_conversions({{"euro and emoji", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"}},
                       SheetCharset::utf8);
}

// In a locale of 8-bit characters, 8-bit text is taken in the locale's own
// set, as the user's other programs take it; in ISO-8859-1 as that set has
// it, 0x80-0x9F included, so that its sheets keep every such byte.
TEST_F(PlatformTextOther, EightBitTextIsInTheLocalesSet)
{
    ASSERT_NO_FATAL_FAILURE(use_built_locale("en_US", "ISO-8859-1"));
    expect_8bit_decoded({
        {"ascii", "Song", "Song"},
        {"latin-1", "Caf\xE9 \x92", "Caf\xC3\xA9 \xC2\x92"},
    });
    ASSERT_NO_FATAL_FAILURE(use_built_locale("ru_RU", "KOI8-R"));
    expect_8bit_decoded({
        {"koi8-r", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
    });
    ASSERT_NO_FATAL_FAILURE(use_built_locale("zh_CN", "GB18030"));
    expect_8bit_decoded({
        // A byte no character of the set starts with becomes "?".
        {"gb18030, a stray byte", "\xD6\xD0\xFF", "\xE4\xB8\xAD?"},
    });
}

// Names are bytes: a sheet writes them as they are, and a message too, but
// for control characters, which would break it into lines of a name's
// making.
TEST(PlatformNames, MessagesShowControlCharactersAsQuestionMarks)
{
    struct Case {
        const char* name;
        std::string bytes, shown;
    } cases[] = {
        {"line breaks", "01 a\nb\r.mpc", "01 a?b?.mpc"},
        {"tab, escape, delete", "\t\x1B[31m\x7F", "??[31m?"},
        {"utf-8 and latin-1 bytes kept", "Caf\xC3\xA9 \xE9\x80\x9F.mpc", "Caf\xC3\xA9 \xE9\x80\x9F.mpc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_name(c.bytes), c.shown);
        EXPECT_EQ(name_in_charset(c.bytes, SheetCharset::system), c.bytes);
    }
}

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
        ASSERT_EQ(write_sheet(name, "new"), 0);
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_EQ(read_file(name), "new");
    }
    EXPECT_EQ(read_file("target.cue"), "new");
    EXPECT_EQ(names_in("."), (std::set<std::string>{"dangling.cue", "link.cue", "real", "target.cue"}));
    EXPECT_EQ(names_in("real"), std::set<std::string>{"made.cue"});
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
