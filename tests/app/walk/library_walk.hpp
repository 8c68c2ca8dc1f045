#pragma once
// A library to walk for the tests of write_library_sheets: a scratch
// directory as the start, track files put anywhere below it, the walk's
// messages as printed, and checks that the walk ends at the start and that
// each album's sheet is what a run of write_cue_sheet inside it writes.
#include "app/walk/library.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/cue_writer.hpp"
#include "platform/scratch_directory.hpp"
#include "tags/tag_bytes.hpp"

namespace fixture {

namespace fs = std::filesystem;

// What `action` prints on standard output (line ends as "\n").
inline std::string printed(const std::function<void()>& action)
{
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(fileno(stdout));
    dup2(fileno(capture), fileno(stdout));
    action();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        if (c != '\r')
            text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// A Musepack file of track `number` of the album "Road" by Ann, in the genre
// Folk (which only --extended writes).
inline std::string track(int number)
{
    const fixture::Bytes bytes = fixture::join(
        {fixture::bytes_of("MPCK frames"),
         fixture::ape_tag({.items = {{"Title", "Song " + std::to_string(number)}, {"Artist", "Ann"}, {"Album", "Road"},
                                     {"Track", std::to_string(number)}, {"Genre", "Folk"}}})});
    return std::string(bytes.begin(), bytes.end());
}

// Lines as the walk prints them: each after its album's path.
inline std::string lines(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages)
        text += message + "\n";
    return text;
}

// A path below the start as messages show it.
inline std::string shown(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = kPathSeparator;
    return path;
}

class Library : public ScratchDirectory {
protected:
    void SetUp() override
    {
        ScratchDirectory::SetUp();
        start_ = directory_;
        fs::current_path(start_);
    }

    void empty_start() const
    {
        for (const auto& entry : fs::directory_iterator(start_))
            fs::remove_all(entry.path());
    }

    // Makes `path` (below the start) hold `content`, its directories too.
    void put(const std::string& path, const std::string& content) const
    {
        fs::create_directories((start_ / path).parent_path());
        write_file((start_ / path).string(), content);
    }

    // Walks from the start; the walk must end there too.
    int walk(std::string& output, const SheetOptions& options = {}, std::vector<std::string> names = {"album.cue"},
             unsigned jobs = kDefaultJobs)
    {
        int status = 0;
        std::vector<SheetName> sheets;
        for (const std::string& name : names)
            sheets.push_back({name.c_str()});
        output = printed([&] { status = write_library_sheets(sheets, options, jobs, RunReport{}); });
        EXPECT_EQ(fs::current_path(), start_);
        EXPECT_EQ(current_directory(), start_.string());
        return status;
    }

    // The directories below the start (relative, "." for the start) that
    // hold a file `name`; links are not followed.
    std::set<std::string> holding(const char* name) const
    {
        std::set<std::string> found;
        if (fs::exists(start_ / name))
            found.insert(".");
        for (const auto& entry :
             fs::recursive_directory_iterator(start_, fs::directory_options::skip_permission_denied))
            if (entry.is_directory() && !entry.is_symlink() && fs::exists(entry.path() / name))
                found.insert(fs::relative(entry.path(), start_).generic_string());
        return found;
    }

    // Each album's sheet is what a run of the album alone writes, and that
    // run says nothing but "Done.".
    void expect_single_runs_agree(const std::set<std::string>& albums, const SheetOptions& options = {})
    {
        for (const std::string& album : albums) {
            SCOPED_TRACE(album);
            EXPECT_EQ(single_run(album, "single.cue", options), "Done.\n");
            EXPECT_EQ(read_file((start_ / album / "album.cue").string()),
                      read_file((start_ / album / "single.cue").string()));
        }
    }

    // What a run of the album `album` (below the start) alone prints; the
    // test's current directory stays where it is.
    std::string single_run(const std::string& album, const char* name, const SheetOptions& options = {}) const
    {
        Folder folder;
        const std::string path = (start_ / album).lexically_normal().string();
        EXPECT_EQ(open_folder(Folder(), path.c_str(), folder), 0);
        const Messages messages;
        return printed([&] { write_cue_sheet(Album{folder, messages, nullptr, path}, {name}, options); });
    }

    fs::path start_;
};

}  // namespace fixture
