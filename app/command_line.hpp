#pragma once
// What a run of velumir is asked to do, read from its arguments.
#include <vector>

enum class Request {
    usage,    // no argument
    help,     // "--help": the usage text and the long options
    version,  // "--version"
    sheets,   // write the named sheets (possibly none)
};

struct CommandLine {
    Request request = Request::sheets;
    bool full_path = false;            // "-f" anywhere
    bool utf8 = false;                 // "--utf8" anywhere
    bool extended = false;             // "--extended" anywhere
    bool recursive = false;            // "--recursive" anywhere
    std::vector<const char*> names;    // the sheets, in the order given
};

// Reads argv[1] to argv[argc - 1]. Only "-f", "--utf8", "--extended",
// "--recursive", "--help" and "--version", byte for byte, are words of
// their own; every other argument names a
// sheet, also one that starts with a dash ("./--help" names a sheet called
// --help). The first "--help" or "--version" decides the run, wherever it
// stands and whatever else is given, so no sheet is written then.
CommandLine parse_command_line(int argc, const char* const* argv);

// The usage text: the version line, then how to call the program.
void print_usage();
// The usage text, then the options that only --help lists.
void print_help();
void print_version();
