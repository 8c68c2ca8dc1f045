// velumir: writes a CUE sheet for the album of Musepack files in the
// current directory.
#include <cerrno>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/cue_writer.hpp"
#include "app/library.hpp"
#include "app/messages.hpp"
#include "platform/platform.hpp"

namespace {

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
        print_text(line.error);
        return -1;
    case Request::sheets:
        break;
    }
    const SheetOptions options{line.full_path, line.utf8, line.extended};
    std::vector<SheetName> names;
    for (size_t i = 0; i < line.names.size(); ++i)
        names.push_back({line.names[i].c_str(), line.pattern ? &line.patterns[i] : nullptr});
    if (line.recursive)
        return names.empty() ? 0 : write_library_sheets(names, options, line.jobs);
    // The current directory, its path looked up once for every FILE line.
    const Folder current;
    const std::string path = line.full_path ? current_directory() : std::string();
    const Messages messages;
    int status = 0;
    for (const SheetName& name : names)
        status |= write_cue_sheet(Album{current, messages, nullptr, path}, name, options);
    return status;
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
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    const CommandLine line = parse_command_line(arguments);
    // A walk's pool, before it is started and sized.
    if (line.request == Request::sheets && line.recursive)
        set_up_worker_limits(line.jobs);
    return finish_output(run(line));
}
