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
        {{}, Request::usage, false, {}},
        {{"-f"}, Request::sheets, true, {}},
        {{"a.cue"}, Request::sheets, false, {"a.cue"}},
        {{"a.cue", "-f", "b.cue"}, Request::sheets, true, {"a.cue", "b.cue"}},
        // --help and --version decide the run wherever they stand, and no
        // sheet is named then.
        {{"--help"}, Request::usage, false, {}},
        {{"--version"}, Request::version, false, {}},
        {{"a.cue", "-f", "--help"}, Request::usage, false, {}},
        {{"-f", "--version", "a.cue"}, Request::version, false, {}},
        // When both are given, the first of them wins.
        {{"--help", "--version"}, Request::usage, false, {}},
        {{"a.cue", "--version", "-f", "--help"}, Request::version, false, {}},
        // Only the exact words count; anything else with a dash is a name.
        {{"-h", "-v", "-help", "--Help", "--versio", "--version=1", "./--help", "--help "},
         Request::sheets, false,
         {"-h", "-v", "-help", "--Help", "--versio", "--version=1", "./--help", "--help "}},
        {{"--", "--help"}, Request::usage, false, {}},
        {{"-F", "--f", "-"}, Request::sheets, false, {"-F", "--f", "-"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* arg : c.args)
            shown += std::string(" [") + arg + "]";
        SCOPED_TRACE("args:" + shown);
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.request, c.request);
        EXPECT_EQ(line.full_path, c.full_path);
        EXPECT_EQ(std::vector<std::string>(line.names.begin(), line.names.end()), c.names);
    }
}

}  // namespace
