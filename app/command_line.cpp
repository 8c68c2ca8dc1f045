#include "app/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/messages.hpp"
#include "platform/platform.hpp"

namespace {

const char version_line[] = "velumir v0.0.3\n";
constexpr std::string_view kJobs = "--jobs";

// The N of "--jobs=N"; 0 when it is not a whole number from 1 to the most.
unsigned jobs_value(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > kMostWorkers)
        return 0;
    return value;
}

CommandLine refused(std::string error)
{
    CommandLine line;
    line.request = Request::refused;
    line.error = std::move(error);
    return line;
}

// Every name read as a pattern; the first that is none refuses the run.
CommandLine read_patterns(CommandLine& line)
{
    for (const std::string& name : line.names) {
        NamePattern pattern;
        std::string error;
        const std::string text = text_from_name(name);
        if (parse_name_pattern(after_current_directory(text, kWindowsNames ? "/\\" : "/"), pattern, error) != 0)
            return refused("Invalid pattern '" + shown_name(name) + "': " + shown_name(name_from_text(error)) + ".\n");
        line.patterns.push_back(std::move(pattern));
    }
    return std::move(line);
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments)
{
    CommandLine line;
    if (arguments.empty()) {
        line.request = Request::usage;
        return line;
    }
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "--version") {
            line = CommandLine{};
            line.request = argument == "--help" ? Request::help : Request::version;
            return line;
        }
    }
    for (const std::string& argument : arguments) {
        if (argument == "-f") {
            line.full_path = true;
        } else if (argument == "--utf8") {
            line.utf8 = true;
        } else if (argument == "--extended") {
            line.extended = true;
        } else if (argument == "--recursive") {
            line.recursive = true;
        } else if (argument == "--pattern") {
            line.pattern = true;
        } else if (argument.starts_with(kJobs) && (argument.size() == kJobs.size() || argument[kJobs.size()] == '=')) {
            const std::string_view value = std::string_view(argument).substr(std::min(argument.size(), kJobs.size() + 1));
            line.jobs = jobs_value(value);
            if (line.jobs == 0)
                return refused("Invalid value for --jobs: '" + shown_name(value) + "' (a whole number from 1 to " +
                               std::to_string(kMostWorkers) + ").\n");
        } else {
            line.names.push_back(argument);
        }
    }
    if (line.pattern)
        return read_patterns(line);
    return line;
}

void print_usage()
{
    print_text(version_line);
    print_text("Usage: velumir [options] <cue name>\n"
               "Options:\n"
               " -f   : include full paths to files\n");
}

void print_help()
{
    print_usage();
    print_text(" --utf8 : write the sheets in UTF-8\n"
               " --extended : add album artist, discs, date, genre, composer, ISRC, catalog and ReplayGain lines\n"
               " --recursive : write the sheets in every album folder below too\n");
    print_text(" --jobs=N : with --recursive, work on N albums at once (default " + std::to_string(kDefaultJobs) + ")\n");
    print_text(" --pattern : name each sheet from its album's tags, as in '{albumartist} - {album}.cue'\n"
               "             fields: {album} {artist} {albumartist} {year} {genre} {disc} {folder};\n"
               "             {field|text} gives text where the album has no value; {{ and }} are braces\n");
}

void print_version()
{
    print_text(version_line);
}
