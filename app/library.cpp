#include "app/library.hpp"

#include <string>

#include "app/cue_writer.hpp"
#include "app/messages.hpp"
#include "platform/platform.hpp"

namespace {

struct Walk {
    std::string start;
    const std::vector<const char*>& names;
    const SheetOptions& options;
    size_t albums = 0;
    int status = 0;
};

void name_directory(const std::string& relative)
{
    set_message_prefix(shown_name(relative.empty() ? "." : relative) + ": ");
}

// Handles the directory `relative` to the start and adds its subdirectories
// to `pending`, in the order they are to be visited (last first).
void visit(Walk& walk, const std::string& relative, std::vector<std::string>& pending)
{
    name_directory(relative);
    if (change_directory(relative.empty() ? walk.start : walk.start + kPathSeparator + relative) != 0) {
        print_message("Failed to read the directory.\n");
        walk.status = -1;
        return;
    }
    if (holds_track_files()) {
        ++walk.albums;
        for (const char* name : walk.names)
            walk.status |= write_cue_sheet(name, walk.options);
    }
    std::vector<std::string> children;
    if (list_subdirectories(children) != 0) {
        print_message("Failed to read the directory.\n");
        walk.status = -1;
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        pending.push_back(relative.empty() ? *child : relative + kPathSeparator + *child);
}

}  // namespace

int write_library_sheets(const std::vector<const char*>& names, const SheetOptions& options)
{
    Walk walk{current_directory(), names, options};
    if (walk.start.empty()) {
        print_message("Failed to read the directory.\n");
        return -1;
    }
    // Depth first with a stack of its own: a deep tree costs memory, never
    // the call stack.
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        visit(walk, relative, pending);
    }
    set_message_prefix("");
    change_directory(walk.start);
    if (walk.albums == 0) {
        print_message("No albums found.\n");
        return -1;
    }
    return walk.status;
}
