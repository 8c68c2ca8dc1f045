#include "app/library.hpp"

#include <string>

#include "app/cue_writer.hpp"
#include "app/messages.hpp"
#include "platform/platform.hpp"

namespace {

// A directory on the walk's way down, with the subdirectories still to
// visit. The walk goes down by name and back up through "..", so that no
// path it builds can grow beyond what the system takes; the directory's
// identity tells that "..", which no link leads through, came back to it.
struct Level {
    std::string relative;  // from the start, for messages; empty: the start
    FileId id;
    std::vector<std::string> children;
    size_t next = 0;
};

struct Walk {
    std::string start;
    const std::vector<const char*>& names;
    const SheetOptions& options;
    std::vector<Level> levels;
    size_t albums = 0;
    int status = 0;
};

void name_directory(const std::string& relative)
{
    set_message_prefix(shown_name(relative.empty() ? "." : relative) + ": ");
}

void report_unreadable(Walk& walk, const std::string& relative)
{
    name_directory(relative);
    print_message("Failed to read the directory.\n");
    walk.status = -1;
}

// Handles the current directory, `relative` to the start, and goes on to
// its subdirectories.
void visit(Walk& walk, const std::string& relative)
{
    name_directory(relative);
    if (holds_track_files()) {
        ++walk.albums;
        for (const char* name : walk.names)
            walk.status |= write_cue_sheet(name, walk.options);
    }
    Level level{relative, {}, {}, 0};
    if (file_id_of(".", level.id) != 0 || list_subdirectories(level.children) != 0)
        report_unreadable(walk, relative);
    walk.levels.push_back(std::move(level));
}

// Back up from a finished directory to its parent; false when the walk
// cannot find its way back (the tree moved under it).
bool go_up(Walk& walk)
{
    walk.levels.pop_back();
    if (walk.levels.empty())
        return true;
    const Level& parent = walk.levels.back();
    FileId id;
    if (change_directory("..") == 0 && file_id_of(".", id) == 0 && same_file(id, parent.id))
        return true;
    const std::string path = parent.relative.empty() ? walk.start : walk.start + kPathSeparator + parent.relative;
    if (change_directory(path) == 0)
        return true;
    report_unreadable(walk, parent.relative);
    return false;
}

}  // namespace

int write_library_sheets(const std::vector<const char*>& names, const SheetOptions& options)
{
    Walk walk{current_directory(), names, options, {}};
    if (walk.start.empty()) {
        report_unreadable(walk, "");
    } else {
        visit(walk, "");
        while (!walk.levels.empty()) {
            Level& level = walk.levels.back();
            if (level.next == level.children.size()) {
                if (!go_up(walk))
                    break;
                continue;
            }
            const std::string& child = level.children[level.next++];
            const std::string relative = level.relative.empty() ? child : level.relative + kPathSeparator + child;
            if (change_directory(child) == 0)
                visit(walk, relative);
            else
                report_unreadable(walk, relative);
        }
        change_directory(walk.start);
    }
    set_message_prefix("");
    if (walk.albums == 0) {
        print_message("No albums found.\n");
        return -1;
    }
    return walk.status;
}
