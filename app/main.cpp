// velumir: writes a CUE sheet for the album of Musepack files in the
// current directory.
#include "app/command_line.hpp"
#include "app/cue_writer.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv)
{
    const CommandLine line = parse_command_line(argc, argv);
    if (line.request == Request::usage) {
        print_usage();
        return 0;
    }
    if (line.request == Request::version) {
        print_version();
        return 0;
    }
    init_platform();
    int status = 0;
    for (const char* name : line.names)
        status |= write_cue_sheet(name, line.full_path);
    return status;
}
