/*
 * Holds every option in one table in --help's order and looks them up by name. A short name is
 * found by its character. A long name is found by an exact match or by a prefix that only one long
 * name starts with. Each lookup scans the whole table.
 */
#include "app/options.hpp"

#include <array>

namespace {

// In --help's order. "-f" alone has no long form: it is the option the
// usage text names.
constexpr std::array kOptions = {
    Option{OptionId::full_path, 'f', "", "", "include full paths to files"},
    Option{OptionId::utf8, 0, "utf8", "", "write the sheets in UTF-8"},
    Option{OptionId::extended, 0, "extended", "",
           "add album artist, discs, date, genre, composer, ISRC, catalog and ReplayGain lines"},
    Option{OptionId::recursive, 'r', "recursive", "", "write the sheets in every album folder below too"},
    Option{OptionId::jobs, 'j', "jobs", "N", "with --recursive, work on N albums at once (default 64)"},
    Option{OptionId::pattern, 0, "pattern", "",
           "name each sheet from its album's tags, as in '{albumartist} - {album}.cue'\n"
           "fields: {album} {artist} {albumartist} {year} {genre} {disc} {folder};\n"
           "{field|text} gives text where the album has no value; {{ and }} are braces"},
    Option{OptionId::dry_run, 'n', "dry-run", "", "change nothing: say what a run would write"},
    Option{OptionId::quiet, 'q', "quiet", "", "print only what went wrong"},
    Option{OptionId::summary, 0, "summary", "", "end with a summary line on standard error, also off a terminal"},
    Option{OptionId::directory, 'C', "directory", "DIR", "run as if started in DIR"},
    Option{OptionId::help, 'h', "help", "", "print this text"},
    Option{OptionId::version, 0, "version", "", "print the version"},
};

}  // namespace

std::span<const Option> all_options()
{
    return kOptions;
}

const Option* find_short_option(char name)
{
    // A short name of 0 means the option has none, so a lookup of 0 finds nothing.
    for (const Option& option : kOptions)
        if (option.short_name != 0 && option.short_name == name)
            return &option;
    return nullptr;
}

// Takes an exact name before any prefix. "re" starts only "recursive" and finds it, while "d"
// starts both "dry-run" and "directory", so it sets `ambiguous` and finds nothing. An empty name
// matches no option and is never ambiguous.
const Option* find_long_option(std::string_view name, bool& ambiguous)
{
    ambiguous = false;
    const Option* found = nullptr;
    int starting = 0;
    for (const Option& option : kOptions) {
        if (name.empty() || option.long_name.empty() || !option.long_name.starts_with(name))
            continue;
        if (option.long_name == name)
            return &option;
        // Keeps the first option that the prefix starts. It is returned only where it stays the
        // only one.
        found = found == nullptr ? &option : found;
        ++starting;
    }
    ambiguous = starting > 1;
    return starting == 1 ? found : nullptr;
}
