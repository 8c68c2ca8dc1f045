#pragma once
// Every option velumir takes, written once: the parser reads them from
// here, --help prints them from here, and the tests check the man page,
// the README and the shell completions against --help.
#include <span>
#include <string_view>

enum class OptionId {
    full_path,
    utf8,
    extended,
    recursive,
    jobs,
    pattern,
    dry_run,
    quiet,
    summary,
    directory,
    help,
    version,
};

struct Option {
    OptionId id;
    char short_name;             // 0: none
    std::string_view long_name;  // without "--"; empty: none
    std::string_view value;      // what it takes ("N", "DIR"); empty: nothing
    std::string_view help;       // its lines in --help, after the option's words
};

std::span<const Option> all_options();

// The option a word names: "j" for a short one, "jobs" (or a prefix that
// only one long option starts with, as getopt_long takes it) for a long
// one. Null when none does; `ambiguous` is set when several start so.
const Option* find_short_option(char name);
const Option* find_long_option(std::string_view name, bool& ambiguous);
