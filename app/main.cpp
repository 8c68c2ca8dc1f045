// velumir: writes a CUE sheet for the album of Musepack files in the
// current directory.
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/cue_writer.hpp"
#include "app/library.hpp"
#include "app/messages.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    const CommandLine line = parse_command_line(arguments);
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
    init_platform();
    const SheetOptions options{line.full_path, line.utf8, line.extended};
    if (line.recursive)
        return line.names.empty() ? 0 : write_library_sheets(line.names, options, line.jobs);
    // The current directory, its path looked up once for every FILE line.
    Folder current;
    if (line.full_path)
        current.path = current_directory();
    const Messages messages;
    int status = 0;
    for (const std::string& name : line.names)
        status |= write_cue_sheet(Album{current, messages}, name.c_str(), options);
    return status;
}
