// velumir: writes a CUE sheet for the album of Musepack files in the
// current directory.
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/cue_writer.hpp"
#include "app/walk/library.hpp"
#include "app/messages.hpp"
#include "app/progress.hpp"
#include "platform/platform.hpp"

namespace {

// The sheets of the album in the current directory, each name in turn;
// the summary counts it as one folder and one album.
int write_album_sheets(const std::vector<SheetName>& names, const SheetOptions& options, const RunReport& report)
{
    // The current directory, its path looked up once for every FILE line.
    const Folder current;
    const std::string path = options.full_path ? current_directory() : std::string();
    const Messages messages;
    const Progress progress{.dry_run = options.dry_run};
    bool changed = false;
    int status = 0;
    for (const SheetName& name : names)
        status |= write_cue_sheet(Album{current, messages, nullptr, path, &changed}, name, options);
    const bool failed = status != 0;
    finish_progress(progress, Tally{1, 0, 1, changed && !failed ? 1u : 0u, failed ? 1u : 0u}, report.summary);
    return status;
}

// What the command line asks for, done; the run's status.
int run(const CommandLine& line)
{
    switch (line.request) {
    case Request::usage:
        print_usage();
        return 0;
    case Request::help:
        print_help();
        return 0;
    case Request::version:
        print_version();
        return 0;
    case Request::refused:
        print_refusal(line);
        return -1;
    case Request::sheets:
        break;
    }
    const SheetOptions options{line.full_path, line.utf8, line.extended, line.dry_run, line.quiet};
    std::vector<SheetName> names;
    for (size_t i = 0; i < line.names.size(); ++i)
        names.push_back({line.names[i].c_str(), line.pattern ? &line.patterns[i] : nullptr});
    if (names.empty())
        return 0;
    // A person watching a library run on a terminal sees it go and what
    // it did, unless asked for quiet; a log gets the summary when asked.
    // No line is drawn in place while standard output goes to a pipe: its
    // reader (grep, tee) may write to the same terminal, where its lines
    // would run into the drawn one.
    const bool watched = line.recursive && !line.quiet && is_terminal(2);
    const RunReport report{.progress = watched && !is_pipe(1), .summary = watched || line.summary};
    if (line.recursive)
        return write_library_sheets(names, options, line.jobs, report);
    return write_album_sheets(names, options, report);
}

// Enters the directories of -C, each from the one before, as make and tar
// do; a run that cannot is refused before anything is read.
int enter_directories(const CommandLine& line)
{
    if (line.request != Request::sheets)
        return 0;
    for (const std::string& directory : line.directories) {
        std::string reason;
        if (enter_directory(directory, reason) != 0) {
            print_text("Failed to enter the directory '" + shown_name(directory) + "': " + reason + ".\n");
            return -1;
        }
    }
    return 0;
}

}  // namespace

// What the process sets up, each before what needs it, then the run.
int main(int argc, char** argv)
{
    // Before any file is opened, so that none takes standard output's place.
    if (open_standard_streams() != 0)
        output_was_closed(errno);
    // The locale next: a pattern's text is read in its character set.
    set_up_locale();
    // Before any sheet's temporary file is made.
    set_up_stop_handlers();
    // Where the run begins: memory that runs out before any album's work
    // (reading the arguments, under a tight limit) is said, not a crash.
    try {
        const std::vector<std::string> arguments = program_arguments(argc, argv);
        const CommandLine line = parse_command_line(arguments);
        // Before anything is read there: the run is as if started in it.
        if (enter_directories(line) != 0)
            return finish_output(-1);
        // A walk's pool, before it is started and sized.
        if (line.request == Request::sheets && line.recursive)
            set_up_worker_limits(line.jobs);
        return finish_output(run(line));
    } catch (const std::bad_alloc&) {
        print_text("Memory allocation failed.\n");
        return finish_output(-1);
    }
}
