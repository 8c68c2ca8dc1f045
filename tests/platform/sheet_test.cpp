// Writing a sheet, as every system does it: nothing is made before the
// commit, which puts the whole sheet on its name, or leaves a name that
// already holds it alone; every other ending leaves the directory as it
// was. What the finished file looks like (modes, line ends,
// attributes) differs by system and is tested beside each system's layer.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/platform.hpp"
#include "platform/scratch_directory.hpp"
#include "platform/sheet_steps.hpp"

namespace {

namespace fs = std::filesystem;

class Sheet : public fixture::ScratchDirectory {
protected:
    // Begins `name`, which makes nothing yet: the temporary file waits for
    // the sheet's whole text.
    static void begin(const char* name, SheetFile& sheet)
    {
        const std::set<std::string> before = names_in(".");
        ASSERT_EQ(begin_sheet(Folder(), name, sheet), 0);
        EXPECT_EQ(sheet.handle, -1);
        EXPECT_EQ(names_in("."), before);
    }
};

TEST_F(Sheet, CommitPutsTheSheetOnItsNameOnlyWhenComplete)
{
    // Longer than the new sheet, so one written over it in place would
    // keep its tail.
    const std::string old_text(4096, 'o');
    write_file("old.cue", old_text);
    for (const char* name : {"new.cue", "old.cue"}) {
        SCOPED_TRACE(name);
        SheetFile sheet;
        begin(name, sheet);
        ASSERT_EQ(commit_sheet(sheet, "TITLE \"X\""), SheetCommit::written);
        EXPECT_EQ(sheet.handle, -1);
        EXPECT_EQ(read_file(name), "TITLE \"X\"");
    }
    EXPECT_EQ(names_in("."), (std::set<std::string>{"new.cue", "old.cue"}));
}

// The sheet's lines as the system ends them on disk.
std::string on_disk(const std::string& lines)
{
#ifdef _WIN32
    std::string bytes;
    for (const char c : lines)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes;
#else
    return lines;
#endif
}

// A name that already holds the sheet is left alone: the same file, its
// time untouched; one byte more or less, or another, and it is replaced. A
// sheet longer than one step of reading and writing (64 KiB) is compared
// and written whole: a change in its last step counts as much as one in
// its first.
TEST_F(Sheet, CommitLeavesAnUnchangedSheetAlone)
{
    const std::string short_lines = "TITLE \"X\"\nFILE \"1.mpc\" WAVE\n";
    std::string long_lines;
    for (int track = 1; long_lines.size() < 200 * 1024; ++track)
        long_lines += "  TRACK " + std::to_string(track) + " AUDIO\n";
    const std::string text = on_disk(short_lines);
    const std::string long_text = on_disk(long_lines);
    std::string changed_last = long_text;
    changed_last[changed_last.size() - 9] = '#';
    std::string changed_second_step = long_text;
    changed_second_step[100 * 1024] = '#';
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    const struct {
        const std::string& lines;
        std::string on_disk;
        bool kept;
    } cases[] = {
        {short_lines, text, true},
        {short_lines, text + "\n", false},
        {short_lines, text.substr(1), false},
        {short_lines, "", false},
        {long_lines, long_text, true},
        {long_lines, changed_last, false},
        {long_lines, changed_second_step, false},
        {long_lines, long_text + "\n", false},
        {long_lines, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on_disk.substr(0, 40) + "... " + std::to_string(c.on_disk.size()) + " bytes");
        write_file("album.cue", c.on_disk);
        fs::last_write_time("album.cue", long_ago);
        const auto before = fs::last_write_time("album.cue");
        SheetFile sheet;
        begin("album.cue", sheet);
        // A dry run's look tells what the commit then finds.
        EXPECT_EQ(sheet_is_current(sheet, c.lines), c.kept);
        EXPECT_EQ(fs::last_write_time("album.cue"), before);
        ASSERT_EQ(commit_sheet(sheet, c.lines), c.kept ? SheetCommit::unchanged : SheetCommit::written);
        EXPECT_EQ(read_file("album.cue"), on_disk(c.lines));
        EXPECT_EQ(fs::last_write_time("album.cue") == before, c.kept);
        EXPECT_EQ(names_in("."), std::set<std::string>{"album.cue"});
    }
}

TEST_F(Sheet, DiscardOrDestructionLeavesNothingBehind)
{
    write_file("old.cue", "old");
    for (const char* name : {"new.cue", "old.cue"}) {
        SCOPED_TRACE(name);
        {
            SheetFile sheet;
            begin(name, sheet);
            discard_sheet(sheet);
            discard_sheet(sheet);
        }
        {
            SheetFile sheet;
            begin(name, sheet);
        }
        EXPECT_EQ(names_in("."), std::set<std::string>{"old.cue"});
        EXPECT_EQ(read_file("old.cue"), "old");
    }
}

TEST_F(Sheet, BeginRefusesDirectoriesAndNamesWithoutAPlace)
{
    fs::create_directory("folder.cue");
    // A name that ends in "." or ".." names a directory, also where the part
    // before it is missing: Windows would resolve "new/." to the file "new".
    for (const char* name : {"folder.cue", "missing/x.cue", "", ".", "..", "folder.cue/", "new/.", "missing/new/..",
                             "folder.cue/.."})
        expect_begin_refused(name);
    EXPECT_EQ(names_in("."), std::set<std::string>{"folder.cue"});
}

TEST_F(Sheet, FailedCommitRemovesTheTemporaryFile)
{
    SheetFile sheet;
    begin("album.cue", sheet);
    // Something that cannot be replaced by a file takes the name meanwhile.
    fs::create_directory("album.cue");
    write_file((fs::path("album.cue") / "inside").string(), "x");
    EXPECT_EQ(commit_sheet(sheet, "text"), SheetCommit::not_written);
    EXPECT_EQ(sheet.handle, -1);
    EXPECT_EQ(names_in("."), std::set<std::string>{"album.cue"});
    EXPECT_TRUE(fs::is_directory("album.cue"));
}

#ifndef _WIN32
// A held scope blocks the stop signals for its thread and puts back the
// mask it found, whatever that was: here one that already blocks SIGUSR2.
TEST(StopGuard, PutsBackTheMaskItFound)
{
    sigset_t usr2, before, held, after;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr2, &before), 0);
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    {
        const StopGuard guard;
        pthread_sigmask(SIG_SETMASK, nullptr, &held);
    }
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    pthread_sigmask(SIG_UNBLOCK, &usr2, nullptr);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        EXPECT_EQ(sigismember(&held, signal_number), 1) << signal_number;
    for (int signal_number = 1; signal_number < SIGRTMIN; ++signal_number)
        EXPECT_EQ(sigismember(&after, signal_number), sigismember(&before, signal_number)) << signal_number;
}

// A stop removes the temporary file that stands where the process set up
// the stop handlers, and only there: writing a sheet installs none, so a
// process that never set them up (a test's) ends as the signal ends it.
TEST_F(Sheet, StopRemovesTheTemporaryFileWhereHandlersAreSetUp)
{
    for (const bool set_up : {true, false}) {
        SCOPED_TRACE(set_up ? "set up" : "not set up");
        EXPECT_EXIT(
            {
                if (set_up)
                    set_up_stop_handlers();
                SheetFile sheet;
                if (begin_sheet(Folder(), "album.cue", sheet) == 0 && create_temp(sheet) == 0 &&
                    write_temp(sheet, "text") == 0 && give_hidden_name(sheet) == 0)
                    raise(SIGTERM);
                std::exit(1);
            },
            testing::KilledBySignal(SIGTERM), "");
        const std::set<std::string> names = names_in(".");
        ASSERT_EQ(names.size(), set_up ? 0u : 1u);
        if (!set_up) {
            EXPECT_EQ(names.begin()->rfind(".velumir-", 0), 0u) << *names.begin();
        }
    }
}
#endif

#ifndef NDEBUG
// An inner scope would let stops through while the outer one still counts
// on them held back.
TEST(StopGuardDeathTest, ScopesNeverNest)
{
    EXPECT_DEATH(
        {
            const StopGuard outer;
            const StopGuard inner;
        },
        "");
}
#endif

}  // namespace
