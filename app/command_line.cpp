#include "app/command_line.hpp"

#include <cstdio>
#include <cstring>

namespace {

const char version_line[] = "velumir v0.0.3\n";

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    if (argc < 2) {
        line.request = Request::usage;
        return line;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return CommandLine{.request = Request::help, .names = {}};
        if (std::strcmp(argv[i], "--version") == 0)
            return CommandLine{.request = Request::version, .names = {}};
        if (std::strcmp(argv[i], "-f") == 0)
            line.full_path = true;
        else if (std::strcmp(argv[i], "--utf8") == 0)
            line.utf8 = true;
        else if (std::strcmp(argv[i], "--extended") == 0)
            line.extended = true;
        else if (std::strcmp(argv[i], "--recursive") == 0)
            line.recursive = true;
        else
            line.names.push_back(argv[i]);
    }
    return line;
}

void print_usage()
{
    std::fputs(version_line, stdout);
    std::fputs("Usage: velumir [options] <cue name>\n", stdout);
    std::fputs("Options:\n", stdout);
    std::fputs(" -f   : include full paths to files\n", stdout);
}

void print_help()
{
    print_usage();
    std::fputs(" --utf8 : write the sheets in UTF-8\n", stdout);
    std::fputs(" --extended : add album artist, discs, date, genre, composer, ISRC and catalog lines\n", stdout);
    std::fputs(" --recursive : write the sheets in every album folder below too\n", stdout);
}

void print_version()
{
    std::fputs(version_line, stdout);
}
