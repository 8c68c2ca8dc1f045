// velumir: writes a CUE sheet for the album of Musepack files in the
// current directory.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/cue_writer.hpp"
#include "platform/platform.hpp"

namespace {

void print_usage()
{
    std::printf("velumir v0.0.3\n");
    std::printf("Usage: velumir [options] <cue name>\n");
    std::printf("Options:\n");
    std::printf(" -f   : include full paths to files\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        print_usage();
        return 0;
    }
    init_platform();
    bool full_path = false;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0)
            full_path = true;
        else
            names.push_back(argv[i]);
    }
    int status = 0;
    for (const char* name : names)
        status |= write_cue_sheet(name, full_path);
    return status;
}
