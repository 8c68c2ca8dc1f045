#include "app/command_line.hpp"

#include <charconv>
#include <optional>
#include <string_view>

#include "app/messages.hpp"
#include "app/options.hpp"
#include "platform/platform.hpp"

namespace {

const char version_line[] = "velumir v0.0.3\n";
// What separates a path's parts on the system.
const std::string_view kSeparators = kWindowsNames ? "/\\" : "/";

// The N of --jobs; 0 when it is not a whole number from 1 to the most.
unsigned jobs_value(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > kMostWorkers)
        return 0;
    return value;
}

std::string jobs_range()
{
    return " (a whole number from 1 to " + std::to_string(kMostWorkers) + ").\n";
}

// The arguments as they are read: the first refusal is kept, and reading
// goes on, since a --help or --version further on still decides the run.
struct Reading {
    const std::vector<std::string>& words;
    size_t next = 0;  // the word after the one being read
    CommandLine line{};
    std::optional<Request> decided{};
    std::string error{};
    bool show_usage = false;
};

void refuse(Reading& reading, std::string error, bool show_usage)
{
    if (!reading.error.empty())
        return;
    reading.error = std::move(error);
    reading.show_usage = show_usage;
}

void apply(Reading& reading, const Option& option, const std::string& value)
{
    CommandLine& line = reading.line;
    switch (option.id) {
    case OptionId::full_path: line.full_path = true; break;
    case OptionId::utf8: line.utf8 = true; break;
    case OptionId::extended: line.extended = true; break;
    case OptionId::recursive: line.recursive = true; break;
    case OptionId::pattern: line.pattern = true; break;
    case OptionId::dry_run: line.dry_run = true; break;
    case OptionId::quiet: line.quiet = true; break;
    case OptionId::summary: line.summary = true; break;
    case OptionId::directory: line.directories.push_back(value); break;
    case OptionId::help:
    case OptionId::version:
        if (!reading.decided)
            reading.decided = option.id == OptionId::help ? Request::help : Request::version;
        break;
    case OptionId::jobs:
        line.jobs = jobs_value(value);
        if (line.jobs == 0)
            refuse(reading, "Invalid value for --jobs: '" + shown_name(value) + "'" + jobs_range(), false);
        break;
    }
}

// An option that takes a value: the one given with it, or the next word.
void apply_with_value(Reading& reading, const Option& option, const std::string& spelled,
                      std::optional<std::string> value)
{
    if (!value && reading.next < reading.words.size())
        value = reading.words[reading.next++];
    if (!value)
        return refuse(reading, "Option '" + spelled + "' needs a value" +
                                   (option.id == OptionId::jobs ? jobs_range() : std::string(".\n")),
                      false);
    apply(reading, option, *value);
}

// The long options that start with `name`, as "--dry-run, --directory".
std::string options_starting(std::string_view name)
{
    std::string list;
    for (const Option& option : all_options())
        if (!option.long_name.empty() && option.long_name.starts_with(name))
            list += (list.empty() ? "--" : ", --") + std::string(option.long_name);
    return list;
}

// "--name" or "--name=value".
void read_long(Reading& reading, const std::string& word)
{
    const size_t equals = word.find('=');
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    bool ambiguous = false;
    const Option* option = find_long_option(name, ambiguous);
    // "--=x" names no option: it is shown whole.
    const std::string shown = shown_name(name.empty() ? word : word.substr(0, equals));
    if (option == nullptr && ambiguous)
        return refuse(reading, "Ambiguous option '" + shown + "' (" + options_starting(name) + ").\n", true);
    if (option == nullptr)
        return refuse(reading, "Unknown option '" + shown + "'.\n", true);
    const std::string spelled = "--" + std::string(option->long_name);
    if (option->value.empty()) {
        if (equals != std::string::npos)
            return refuse(reading, "Option '" + spelled + "' takes no value.\n", false);
        return apply(reading, *option, {});
    }
    apply_with_value(reading, *option, spelled,
                     equals == std::string::npos ? std::nullopt : std::optional(word.substr(equals + 1)));
}

// "-abc": options together; one that takes a value takes the rest of the
// word, or else the next word.
void read_short(Reading& reading, const std::string& word)
{
    for (size_t at = 1; at < word.size(); ++at) {
        const Option* option = find_short_option(word[at]);
        if (option == nullptr)
            return refuse(reading, "Unknown option '-" + shown_name(word.substr(at, 1)) + "'.\n", true);
        if (option->value.empty()) {
            apply(reading, *option, {});
            continue;
        }
        const std::string spelled = std::string("-") + option->short_name;
        return apply_with_value(reading, *option, spelled,
                                at + 1 < word.size() ? std::optional(word.substr(at + 1)) : std::nullopt);
    }
}

CommandLine refused(const Reading& reading)
{
    CommandLine line;
    line.request = Request::refused;
    line.error = reading.error;
    line.show_usage = reading.show_usage;
    return line;
}

// Whether a library run's sheet name is a path: each album's sheet is a
// name in its own folder ("./name" is one too), never a file elsewhere
// that every album would write over, nor one that names no file ("", "./").
bool names_a_path(std::string_view name)
{
    name = after_current_directory(name, kSeparators);
    return name.empty() || name == "." || name == ".." || name.find_first_of(kSeparators) != std::string_view::npos ||
           (kWindowsNames && name.size() >= 2 && name[1] == ':');
}

// The names as the options ask them to be read; the first that cannot be
// refuses the run.
void read_names(Reading& reading)
{
    CommandLine& line = reading.line;
    for (const std::string& name : line.names) {
        // A pattern's own fault is said first.
        if (line.pattern) {
            NamePattern pattern;
            std::string error;
            const std::string text = text_from_name(name);
            if (parse_name_pattern(after_current_directory(text, kSeparators), pattern, error) != 0)
                return refuse(reading,
                              "Invalid pattern '" + shown_name(name) + "': " + shown_name(name_from_text(error)) + ".\n",
                              false);
            line.patterns.push_back(std::move(pattern));
        }
        if (line.recursive && names_a_path(name))
            return refuse(reading, "With --recursive, a sheet is named without a path: '" + shown_name(name) + "'.\n",
                          false);
    }
}

// Prints `text` with every line after the first indented by `indent`.
void print_indented(std::string_view text, size_t indent)
{
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out.append(indent, ' ');
    }
    print_text(out + "\n");
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments)
{
    Reading reading{arguments};
    if (arguments.empty()) {
        reading.line.request = Request::usage;
        return reading.line;
    }
    bool options_ended = false;
    while (reading.next < arguments.size()) {
        const std::string& word = arguments[reading.next++];
        if (options_ended || word.size() < 2 || word[0] != '-')
            reading.line.names.push_back(word);
        else if (word == "--")
            options_ended = true;
        else if (word[1] == '-')
            read_long(reading, word);
        else
            read_short(reading, word);
    }
    if (reading.decided) {
        CommandLine line;
        line.request = *reading.decided;
        return line;
    }
    if (reading.error.empty())
        read_names(reading);
    if (!reading.error.empty())
        return refused(reading);
    return std::move(reading.line);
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
    for (const Option& option : all_options()) {
        if (option.long_name.empty())
            continue;  // -f: in the usage text
        std::string head = " ";
        if (option.short_name != 0)
            head += std::string("-") + option.short_name + (option.value.empty() ? "" : " ") +
                    std::string(option.value) + ", ";
        head += "--" + std::string(option.long_name) + (option.value.empty() ? "" : "=") + std::string(option.value) +
                " : ";
        print_text(head);
        print_indented(option.help, head.size());
    }
}

void print_version()
{
    print_text(version_line);
}

void print_refusal(const CommandLine& line)
{
    print_text(line.error);
    if (line.show_usage)
        print_usage();
}
