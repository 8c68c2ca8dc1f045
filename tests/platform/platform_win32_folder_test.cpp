// The Windows platform layer below a folder's handle, as a library run
// works in an album's folder: its listing, its tracks and its sheets are
// reached through the handle of the folder the walk opened, and only a
// sheet name that leads out of the folder by its full path.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"
#include "platform/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

class Win32Folder : public fixture::ScratchDirectory {
protected:
    // Opens the folder "album" of the current directory as a walk does.
    static void open_album(Folder& album)
    {
        Folder root;
        ASSERT_EQ(open_current_folder(root), 0);
        ASSERT_EQ(open_folder(root, "album", album), 0);
    }
};

TEST_F(Win32Folder, SheetsAreWrittenBelowTheHandleUnlessTheyLeadOut)
{
    struct Case {
        const char* name;
        const char* written;  // where, from the current directory
        bool below;           // reached below the folder's handle
    };
    const Case cases[] = {
        {"x.cue", "album/x.cue", true},
        {"sub\\x.cue", "album/sub/x.cue", true},
        {"sub/y.cue", "album/sub/y.cue", true},
        {".\\z.cue", "album/z.cue", true},
        {"..\\out.cue", "out.cue", false},
    };
    fs::create_directories("album/sub");
    Folder album;
    open_album(album);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* text : {"TITLE \"X\"\n", "TITLE \"Y\"\n"}) {
            SheetFile sheet;
            ASSERT_EQ(begin_sheet(album, c.name, sheet), 0);
            EXPECT_EQ(sheet.folder, c.below ? album.handle : -1);
            ASSERT_EQ(commit_sheet(sheet, text), SheetCommit::written);
            const std::string line(text);
            EXPECT_EQ(read_file(c.written), line.substr(0, line.size() - 1) + "\r\n");
        }
    }
    EXPECT_EQ(names_in("."), (std::set<std::string>{"album", "out.cue"}));
    EXPECT_EQ(names_in("album"), (std::set<std::string>{"sub", "x.cue", "z.cue"}));
    EXPECT_EQ(names_in("album/sub"), (std::set<std::string>{"x.cue", "y.cue"}));
}

TEST_F(Win32Folder, ListingAndTracksAreReachedBelowTheHandle)
{
    fs::create_directories("album/disc");
    write_file("album/01.mpc", "ab");
    write_file("album/h.mpc", "");
    ASSERT_TRUE(SetFileAttributesA("album/h.mpc", FILE_ATTRIBUTE_HIDDEN));
    Folder album;
    open_album(album);
    Listing listing;
    TextArena names;
    list_folder(album, listing, names, {});  // Windows looks nothing up by name
    EXPECT_EQ(listing.result, ListResult::listed);
    std::vector<std::tuple<std::string, bool, EntryKind>> entries;
    for (const FolderEntry& entry : listing.entries)
        entries.emplace_back(entry.name, entry.hidden, entry.kind);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::tuple<std::string, bool, EntryKind>>{
                           {"01.mpc", false, EntryKind::file},
                           {"disc", false, EntryKind::directory},
                           {"h.mpc", true, EntryKind::file},
                       }));
    // Known as the same file by its path, though its volume was taken from
    // the folder's.
    InputFile track, by_path, missing;
    ASSERT_EQ(open_input_file(album, "01.mpc", track), 0);
    EXPECT_EQ(track.size, 2u);
    ASSERT_EQ(open_input_file(Folder(), "album\\01.mpc", by_path), 0);
    EXPECT_TRUE(same_file(track.id, by_path.id));
    EXPECT_EQ(open_input_file(album, "02.mpc", missing), -1);
    InputFile directory;
    EXPECT_EQ(open_input_file(album, "disc", directory), -1);
}

TEST_F(Win32Folder, OnlyDirectoriesAreOpenedAsFolders)
{
    fs::create_directory("album");
    write_file("file", "");
    Folder root;
    ASSERT_EQ(open_current_folder(root), 0);
    for (const char* name : {"file", "missing"}) {
        SCOPED_TRACE(name);
        Folder child;
        EXPECT_EQ(open_folder(root, name, child), -1);
    }
    Folder album;
    ASSERT_EQ(open_folder(root, "album", album), 0);
    EXPECT_NE(album.handle, -1);
    EXPECT_EQ(album.path, root.path + "\\album");
}

// A sheet that cannot take its name leaves no temporary file below the
// folder.
TEST_F(Win32Folder, AFailedMoveLeavesNothingBehind)
{
    fs::create_directory("album");
    write_file("album/x.cue", "old");
    Folder album;
    open_album(album);
    SheetFile sheet;
    ASSERT_EQ(begin_sheet(album, "x.cue", sheet), 0);
    // Held open without sharing deletion: nothing can take its name.
    const HANDLE held = CreateFileA("album\\x.cue", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(commit_sheet(sheet, "TITLE \"X\"\n"), SheetCommit::not_written);
    CloseHandle(held);
    EXPECT_EQ(names_in("album"), std::set<std::string>{"x.cue"});
    EXPECT_EQ(read_file("album/x.cue"), "old");
}

// The temporary file below the handle goes when its handle closes from the
// call that creates it on, as it does when the run is killed; the second
// name it gets at the commit stays, the first goes, and the move takes it.
TEST_F(Win32Folder, TheTemporaryFileGoesWithItsHandleUntilTheCommitNamesIt)
{
    fs::create_directory("album");
    Folder album;
    open_album(album);
    SheetFile sheet;
    ASSERT_EQ(begin_sheet(album, "x.cue", sheet), 0);
    ASSERT_EQ(create_temp(sheet), 0);
    const std::string first = sheet.temp_path;
    EXPECT_EQ(names_in("album"), std::set<std::string>{first});
    ASSERT_EQ(CloseHandle(reinterpret_cast<HANDLE>(sheet.handle)), TRUE);
    sheet.handle = -1;
    EXPECT_EQ(names_in("album"), std::set<std::string>{});
    discard_sheet(sheet);

    ASSERT_EQ(create_temp(sheet), 0);
    ASSERT_EQ(write_temp(sheet, "TITLE \"X\"\r\n"), 0);
    const std::string written = sheet.temp_path;
    ASSERT_EQ(give_hidden_name(sheet), 0);
    ASSERT_EQ(close_temp(sheet), 0);
    EXPECT_NE(sheet.temp_path, written);
    EXPECT_EQ(names_in("album"), std::set<std::string>{sheet.temp_path});
    ASSERT_EQ(move_into_place(sheet), 0);
    EXPECT_EQ(names_in("album"), std::set<std::string>{"x.cue"});
    EXPECT_EQ(read_file("album/x.cue"), "TITLE \"X\"\r\n");
}

}  // namespace
