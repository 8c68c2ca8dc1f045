#pragma once
// What a run of velumir is asked to do, read from its arguments.
#include <string>
#include <vector>

#include "app/name_pattern.hpp"

enum class Request {
    usage,    // no argument
    help,     // "--help": the usage text and the long options
    version,  // "--version"
    sheets,   // write the named sheets (possibly none)
    refused,  // an option with a bad value: `error` says why
};

// How many albums a walk over a library works on at once unless told:
// enough requests in flight to hide a network share's round trips (see
// "A library on a share" in docs/performance.md).
constexpr unsigned kDefaultJobs = 64;

struct CommandLine {
    Request request = Request::sheets;
    bool full_path = false;            // "-f" anywhere
    bool utf8 = false;                 // "--utf8" anywhere
    bool extended = false;             // "--extended" anywhere
    bool recursive = false;            // "--recursive" anywhere
    bool pattern = false;              // "--pattern" anywhere: every name is a pattern
    unsigned jobs = kDefaultJobs;      // "--jobs=N", the last one given
    std::vector<std::string> names;    // the sheets, in the order given
    std::vector<NamePattern> patterns;  // with --pattern, each name's, in the same order
    std::string error;                 // for Request::refused, the message
};

// Reads the arguments (without the program's name). Only "-f", "--utf8",
// "--extended", "--recursive", "--pattern", "--help" and "--version", byte
// for byte, and
// "--jobs" followed by "=" are words of their own; every other argument
// names a sheet, also one that starts with a dash ("./--help" names a sheet
// called --help). The first "--help" or "--version" decides the run,
// wherever it stands and whatever else is given, so no sheet is written
// then. A "--jobs" whose value is not a whole number from 1 to
// kMostWorkers refuses the run before anything is written: it is never
// taken for a sheet's name. So does a name that is no pattern, with
// --pattern.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The usage text: the version line, then how to call the program.
void print_usage();
// The usage text, then the options that only --help lists.
void print_help();
void print_version();
