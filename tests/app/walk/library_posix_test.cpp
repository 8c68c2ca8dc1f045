// The walk over a library where POSIX rules: names keep their bytes, a
// directory whose mode forbids entering or listing it is reported and
// passed, and a start that is gone. That hidden names and links are not
// entered is what the user sees: tests/e2e/test_recursive.py checks it,
// with test_recursive_windows.py for a link that leads out of the library.
// Windows builds compile none of this.
#ifndef _WIN32
#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "app/walk/library_walk.hpp"

namespace {

using fixture::Library;
using fixture::lines;
using fixture::printed;
using fixture::track;
namespace fs = std::filesystem;

// Names reach FILE lines as their bytes: spaces, quotes, line breaks, UTF-8
// and bytes that are no UTF-8 at all; messages too, but for a line break,
// which would split the album's line in two.
TEST_F(Library, NamesKeepTheirBytes)
{
    const std::vector<std::string> albums{"caf\xC3\xA9", "caf\xC3\xA9/new\nline", "it's \"quoted\"",
                                          "raw \xFF\xFE", "with space"};
    for (const std::string& album : albums)
        put(album + "/1.mpc", track(1));
    std::string output, expected;
    EXPECT_EQ(walk(output, {.full_path = true}), 0);
    for (const std::string& album : albums) {
        std::string shown = album;
        std::replace(shown.begin(), shown.end(), '\n', '?');
        expected += shown + ": Done.\n";
    }
    EXPECT_EQ(output, expected);
    expect_single_runs_agree({albums.begin(), albums.end()}, {.full_path = true});
}

// Runs `action` with `locked` given `mode`, where permission bits hold: as
// root, as the user nobody, with the tree handed over to it. Returns false
// when they still do not (the directory can be listed).
bool without_privileges(const fs::path& tree, const fs::path& locked, fs::perms mode,
                        const std::function<void()>& action)
{
    const bool root = geteuid() == 0;
    if (root) {
        for (const auto& entry : fs::recursive_directory_iterator(tree))
            EXPECT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
        EXPECT_EQ(lchown(tree.c_str(), 65534, 65534), 0);
        if (setegid(65534) != 0 || seteuid(65534) != 0)
            return false;
    }
    fs::permissions(locked, mode);
    DIR* probe = opendir(locked.c_str());
    const bool holds = probe == nullptr;
    if (probe != nullptr)
        closedir(probe);
    if (holds)
        action();
    fs::permissions(locked, fs::perms::owner_all);
    if (root && (seteuid(0) != 0 || setegid(0) != 0))
        ADD_FAILURE() << "could not become root again";
    return holds;
}

// A directory that cannot be entered or listed is named, the walk goes on,
// and the run fails; with no album found, it says so last.
TEST_F(Library, UnreadableDirectoryIsReportedAndTheWalkGoesOn)
{
    struct Case {
        const char* label;
        fs::perms mode;  // of B, which holds an album
        std::vector<std::string> good;
        std::string expected;
    } cases[] = {
        {"not entered, between albums", fs::perms::none, {"A", "C"},
         lines({"A: Done.", "B: Failed to read the directory.", "C: Done."})},
        {"not entered, last", fs::perms::none, {"A"}, lines({"A: Done.", "B: Failed to read the directory."})},
        {"not entered, alone", fs::perms::none, {}, lines({"B: Failed to read the directory.", "No albums found."})},
        {"entered, not listed", fs::perms::owner_exec, {"A", "C"},
         lines({"A: Done.", "B: Failed to read the directory.", "C: Done."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        empty_start();
        for (const std::string& album : c.good)
            put(album + "/1.mpc", track(1));
        put("B/1.mpc", track(1));
        std::string output;
        int status = 0;
        if (!without_privileges(start_, start_ / "B", c.mode, [&] { status = walk(output); }))
            GTEST_SKIP() << "this process reads a directory of mode 000 (privileged, and cannot become the user "
                            "nobody): chmod cannot make one unreadable; the end-to-end tests cover it";
        EXPECT_EQ(status, -1);
        EXPECT_EQ(output, c.expected);
        EXPECT_FALSE(fs::exists(start_ / "B/album.cue"));
        EXPECT_EQ(holding("album.cue"), (std::set<std::string>{c.good.begin(), c.good.end()}));
    }
}

// A start that is gone (removed while current) cannot be walked: it is
// named like any directory that cannot be read, and no album is found.
TEST_F(Library, StartThatIsGone)
{
    start_ /= "gone";
    put("1.mpc", track(1));
    fs::current_path(start_);
    fs::remove_all(start_);
    int status = 0;
    EXPECT_EQ(printed([&] { status = write_library_sheets({{"album.cue"}}, {}, kDefaultJobs, RunReport{}); }),
              lines({".: Failed to read the directory.", "No albums found."}));
    EXPECT_EQ(status, -1);
}

}  // namespace
#endif  // _WIN32
