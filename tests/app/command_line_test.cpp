// The arguments: which words are options, which name sheets, and which
// request decides the run.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<const char*> args;  // without the program's name
    Request request;
    bool full_path;
    bool utf8;
    bool extended;
    std::vector<std::string> names;
};

CommandLine parse(const std::vector<const char*>& args)
{
    std::vector<const char*> argv{"velumir"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, ReadsRequestOptionAndNames)
{
    const Case cases[] = {
        {{}, Request::usage, false, false, false, {}},
        {{"-f"}, Request::sheets, true, false, false, {}},
        {{"a.cue"}, Request::sheets, false, false, false, {"a.cue"}},
        {{"a.cue", "-f", "b.cue"}, Request::sheets, true, false, false, {"a.cue", "b.cue"}},
        // --help and --version decide the run wherever they stand, and no
        // sheet is named then.
        {{"--help"}, Request::help, false, false, false, {}},
        {{"--version"}, Request::version, false, false, false, {}},
        {{"a.cue", "-f", "--help"}, Request::help, false, false, false, {}},
        {{"-f", "--version", "a.cue"}, Request::version, false, false, false, {}},
        // When both are given, the first of them wins.
        {{"--help", "--version"}, Request::help, false, false, false, {}},
        {{"a.cue", "--version", "-f", "--help"}, Request::version, false, false, false, {}},
        // Only the exact words count; anything else with a dash is a name.
        {{"-h", "-v", "-help", "--Help", "--versio", "--version=1", "./--help", "--help "},
         Request::sheets, false, false, false,
         {"-h", "-v", "-help", "--Help", "--versio", "--version=1", "./--help", "--help "}},
        {{"--", "--help"}, Request::help, false, false, false, {}},
        {{"-F", "--f", "-"}, Request::sheets, false, false, false, {"-F", "--f", "-"}},
        {{"--utf8"}, Request::sheets, false, true, false, {}},
        {{"a.cue", "--utf8", "-f", "b.cue"}, Request::sheets, true, true, false, {"a.cue", "b.cue"}},
        {{"--UTF8", "--utf-8", "-utf8", "--utf8 "}, Request::sheets, false, false, false,
         {"--UTF8", "--utf-8", "-utf8", "--utf8 "}},
        {{"a.cue", "--extended"}, Request::sheets, false, false, true, {"a.cue"}},
        {{"--Extended", "-extended", "--extend"}, Request::sheets, false, false, false,
         {"--Extended", "-extended", "--extend"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* arg : c.args)
            shown += std::string(" [") + arg + "]";
        SCOPED_TRACE("args:" + shown);
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.request, c.request);
        EXPECT_EQ(line.full_path, c.full_path);
        EXPECT_EQ(line.utf8, c.utf8);
        EXPECT_EQ(line.extended, c.extended);
        EXPECT_EQ(std::vector<std::string>(line.names.begin(), line.names.end()), c.names);
    }
}

}  // namespace
