// velumir: writes a CUE sheet for the album of Musepack files in the
// current directory.
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/cue_writer.hpp"
#include "app/library.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    std::vector<const char*> words{"velumir"};
    for (const std::string& argument : arguments)
        words.push_back(argument.c_str());
    const CommandLine line = parse_command_line(static_cast<int>(words.size()), words.data());
    if (line.request == Request::usage) {
        print_usage();
        return 0;
    }
    if (line.request == Request::help) {
        print_help();
        return 0;
    }
    if (line.request == Request::version) {
        print_version();
        return 0;
    }
    init_platform();
    const SheetOptions options{line.full_path, line.utf8, line.extended};
    if (line.recursive)
        return line.names.empty() ? 0 : write_library_sheets(line.names, options);
    int status = 0;
    for (const char* name : line.names)
        status |= write_cue_sheet(name, options);
    return status;
}
