// The walk over a library: which directories get sheets and in which order
// their messages come, and that it ends where it started;
// tests/app/walk/library_posix_test.cpp has what is particular to POSIX
// systems (hidden names, links, modes, name bytes). How a run goes on past
// albums that fail, and one that finds none, are what the user sees:
// tests/e2e/test_recursive.py checks their lines and exit status.
#include "app/walk/library_walk.hpp"

namespace {

using fixture::Library;
using fixture::lines;
using fixture::printed;
using fixture::shown;
using fixture::track;
namespace fs = std::filesystem;

// Children in the order of their bytes ("B Side" before "a"), each before
// the directories below it; an album inside an album gets its own sheet; a
// directory named like a track file is entered; "*.mp+" files make an album
// only where no name matches "*.mpc".
TEST_F(Library, WritesEveryAlbumBelowInSortedPreOrder)
{
    for (const char* album : {"Artist/Album", "Artist/Album/CD2", "Disc.mpc", "a"})
        for (int n : {1, 2})
            put(std::string(album) + "/0" + std::to_string(n) + ".mpc", track(n));
    put("B Side/x.mp+", track(1));
    put("Mixed/1.mpc", track(1));
    put("Mixed/2.mp+", track(2));
    put("Artist/Album/Scans/front.jpg", "jpeg");
    put("Holder/y.mp+", track(1));
    fs::create_directories(start_ / "Holder/x.mpc");
    std::string output;
    EXPECT_EQ(walk(output), 0);
    EXPECT_EQ(output, lines({shown("Artist/Album: Done."), shown("Artist/Album/CD2: Done."), "B Side: Done.",
                             "Disc.mpc: Done.", "Mixed: Done.", "a: Done."}));
    const std::set<std::string> albums{"Artist/Album", "Artist/Album/CD2", "B Side", "Disc.mpc", "Mixed", "a"};
    EXPECT_EQ(holding("album.cue"), albums);
    EXPECT_EQ(read_file((start_ / "Mixed/album.cue").string()).find("2.mp+"), std::string::npos);
    expect_single_runs_agree(albums);
}

// The start is shown as "."; -f and --extended reach every album.
TEST_F(Library, StartIsShownAsDotAndOptionsReachEveryAlbum)
{
    put("1.mpc", track(1));
    put("Sub/1.mpc", track(1));
    const SheetOptions options{.full_path = true, .extended = true};
    std::string output;
    EXPECT_EQ(walk(output, options), 0);
    EXPECT_EQ(output, lines({".: Done.", "Sub: Done."}));
    const std::string sheet = read_file((start_ / "Sub/album.cue").string());
    EXPECT_NE(sheet.find("FILE \"" + (start_ / "Sub" / "1.mpc").string() + "\" WAVE"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("REM GENRE \"Folk\""), std::string::npos) << sheet;
    expect_single_runs_agree({".", "Sub"}, options);
}

// Every name of the run, in order, in each album.
TEST_F(Library, EveryNameInEachAlbum)
{
    put("A/1.mpc", track(1));
    put("B/1.mpc", track(1));
    std::string output;
    EXPECT_EQ(walk(output, {}, {"album.cue", "other.cue"}), 0);
    EXPECT_EQ(output, lines({"A: Done.", "A: Done.", "B: Done.", "B: Done."}));
    EXPECT_EQ(holding("other.cue"), (std::set<std::string>{"A", "B"}));
    expect_single_runs_agree({"A", "B"});
}

}  // namespace
