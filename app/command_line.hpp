#pragma once
// What a run of velumir is asked to do, read from its arguments.
#include <string>
#include <vector>

#include "app/naming/name_pattern.hpp"

enum class Request {
    usage,    // no argument
    help,     // "--help": the usage text and the long options
    version,  // "--version"
    sheets,   // write the named sheets (possibly none)
    refused,  // a word that is no option, or a bad value: `error` says why
};

// How many albums a walk over a library works on at once unless told:
// enough requests in flight to hide a network share's round trips (see
// "A library on a share" in docs/performance.md).
constexpr unsigned kDefaultJobs = 64;

struct CommandLine {
    Request request = Request::sheets;
    bool full_path = false;            // -f
    bool utf8 = false;                 // --utf8
    bool extended = false;             // --extended
    bool recursive = false;            // --recursive
    bool pattern = false;              // --pattern: every name is a pattern
    bool dry_run = false;              // --dry-run
    bool quiet = false;                // --quiet
    bool summary = false;              // --summary
    unsigned jobs = kDefaultJobs;      // --jobs, the last one given
    std::vector<std::string> directories;  // -C, in the order given
    std::vector<std::string> names;    // the sheets, in the order given
    std::vector<NamePattern> patterns;  // with --pattern, each name's, in the same order
    std::string error;                 // for Request::refused, the message
    bool show_usage = false;           // for Request::refused: the usage text follows
};

// Reads the arguments (without the program's name) as getopt_long would:
// options anywhere, short ones alone or together ("-rq", "-j8"), long ones
// whole or cut to a prefix only one of them has, values after "=" or as
// the next word; "--" ends the options, and "-" alone is a name. Every
// other word names a sheet. A word that starts with a dash and is no
// option refuses the run before anything is read or written, so that a
// mistyped option never becomes a sheet in every album. The first --help
// or --version decides the run wherever it stands, so no sheet is written
// then. A bad value, a name that is no pattern (with --pattern), and a
// name that is a path in a library run (with --recursive) refuse it too.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The usage text: the version line, then how to call the program.
void print_usage();
// The usage text, then the options that only --help lists.
void print_help();
void print_version();
// A refusal: its message, and the usage text where it asks for it.
void print_refusal(const CommandLine& line);
