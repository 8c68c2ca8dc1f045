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
    return parse_command_line(std::vector<std::string>(args.begin(), args.end()));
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
        // "--" ends the options, and "-" alone is a name.
        {{"--", "--help", "-f"}, Request::sheets, false, false, false, {"--help", "-f"}},
        {{"-f", "--", "--"}, Request::sheets, true, false, false, {"--"}},
        {{"-", "./--help"}, Request::sheets, false, false, false, {"-", "./--help"}},
        // Short options alone or together, long ones cut to a prefix.
        {{"-h"}, Request::help, false, false, false, {}},
        {{"-fh", "a.cue"}, Request::help, false, false, false, {}},
        {{"--he"}, Request::help, false, false, false, {}},
        {{"--vers", "--bogus"}, Request::version, false, false, false, {}},
        {{"--ext", "--utf", "a.cue"}, Request::sheets, false, true, true, {"a.cue"}},
        {{"--utf8"}, Request::sheets, false, true, false, {}},
        {{"a.cue", "--utf8", "-f", "b.cue"}, Request::sheets, true, true, false, {"a.cue", "b.cue"}},
        {{"a.cue", "--extended"}, Request::sheets, false, false, true, {"a.cue"}},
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
        EXPECT_EQ(line.names, c.names);
    }
}

// --jobs=N takes a whole number from 1 to the most workers; any other value
// refuses the run, and is never taken for a sheet's name.
TEST(CommandLine, ReadsJobs)
{
    const struct {
        std::vector<const char*> args;
        Request request;
        unsigned jobs;
    } cases[] = {
        {{"a.cue"}, Request::sheets, kDefaultJobs},
        {{"--jobs=1", "a.cue"}, Request::sheets, 1},
        {{"--jobs=256"}, Request::sheets, 256},
        {{"--jobs=3", "--jobs=07"}, Request::sheets, 7},
        {{"--jobs=3", "--jobs=1"}, Request::sheets, 1},
        {{"--jobs=2", "--recursive", "a.cue"}, Request::sheets, 2},
        {{"--recursive", "a.cue", "--jobs=2"}, Request::sheets, 2},
        {{"--jobs=2", "--recursive"}, Request::sheets, 2},
        {{"--jobs", "3", "a.cue"}, Request::sheets, 3},
        {{"-j", "4", "a.cue"}, Request::sheets, 4},
        {{"-j5", "a.cue"}, Request::sheets, 5},
        {{"-rj6"}, Request::sheets, 6},
        {{"--jobs=0"}, Request::refused, 0},
        {{"a.cue", "--jobs=257"}, Request::refused, 0},
        {{"--jobs=-1"}, Request::refused, 0},
        {{"--jobs=+2"}, Request::refused, 0},
        {{"--jobs= 2"}, Request::refused, 0},
        {{"--jobs=2x"}, Request::refused, 0},
        {{"--jobs="}, Request::refused, 0},
        {{"--jobs"}, Request::refused, 0},
        {{"--jobs=99999999999999999999"}, Request::refused, 0},
        // --help and --version win over a bad value, as over everything else.
        {{"--jobs=0", "--help"}, Request::help, kDefaultJobs},
        {{"--recursive", "--help", "a.cue", "--jobs"}, Request::help, kDefaultJobs},
        {{"--jobs=x", "a.cue", "--version"}, Request::version, kDefaultJobs},
        {{"--version", "--jobs=", "--recursive"}, Request::version, kDefaultJobs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.request, c.request);
        if (c.request == Request::refused) {
            EXPECT_TRUE(line.names.empty());
            EXPECT_NE(line.error.find("a whole number from 1 to 256"), std::string::npos) << line.error;
        } else {
            EXPECT_EQ(line.jobs, c.jobs);
        }
    }
    EXPECT_EQ(parse({"--jobs=x"}).error, "Invalid value for --jobs: 'x' (a whole number from 1 to 256).\n");
    // A value left out is said to be missing, not to be empty.
    EXPECT_EQ(parse({"a.cue", "--jobs"}).error, "Option '--jobs' needs a value (a whole number from 1 to 256).\n");
    EXPECT_EQ(parse({"-rj"}).error, "Option '-j' needs a value (a whole number from 1 to 256).\n");
    // The next word is the value, whatever it looks like.
    EXPECT_EQ(parse({"--jobs", "--recursive"}).error,
              "Invalid value for --jobs: '--recursive' (a whole number from 1 to 256).\n");
    // A good value names no sheet: only the names do.
    EXPECT_EQ(parse({"--jobs=2", "a.cue"}).names, (std::vector<std::string>{"a.cue"}));
    EXPECT_TRUE(parse({"--jobs=2", "--recursive"}).names.empty());
}

// A bad value refuses the run wherever it stands (alone, in a walk, in a
// plain run, after or before a good value), with one message that names it
// as given; numbers that wrap around an unsigned type (2^32 + 1, 2^64 + 1)
// are refused too, not read as 1.
TEST(CommandLine, RefusesABadJobsValueWhereverItStands)
{
    const struct {
        const char* arg;
        const char* value;
    } bad[] = {
        {"--jobs=0", "0"}, {"--jobs=257", "257"}, {"--jobs=-1", "-1"}, {"--jobs=x", "x"},
        {"--jobs=", ""}, {"-j0", "0"}, {"--jobs= 1", " 1"}, {"--jobs=1 ", "1 "},
        {"--jobs=+1", "+1"}, {"--jobs=2.0", "2.0"}, {"--jobs=4294967297", "4294967297"},
        {"--jobs=18446744073709551617", "18446744073709551617"},
    };
    for (const auto& b : bad) {
        const std::vector<std::vector<const char*>> places = {
            {b.arg},
            {"--recursive", "a.cue", b.arg},
            {b.arg, "a.cue"},
            {"--jobs=2", "--recursive", b.arg, "a.cue"},
            {b.arg, "--jobs=2", "--recursive", "a.cue"},
        };
        for (size_t place = 0; place < places.size(); ++place) {
            SCOPED_TRACE(std::string(b.arg) + " in place " + std::to_string(place));
            const CommandLine line = parse(places[place]);
            EXPECT_EQ(line.request, Request::refused);
            EXPECT_TRUE(line.names.empty());
            EXPECT_EQ(line.error, std::string("Invalid value for --jobs: '") + b.value +
                                      "' (a whole number from 1 to 256).\n");
        }
    }
}

// --pattern reads every name of the run as a pattern, wherever it stands;
// the first that is none refuses the run. Without it braces are a name's.
TEST(CommandLine, ReadsPatterns)
{
    const CommandLine line = parse({"{album}.cue", "--pattern", "{{x}}"});
    EXPECT_EQ(line.request, Request::sheets);
    EXPECT_TRUE(line.pattern);
    EXPECT_EQ(line.names, (std::vector<std::string>{"{album}.cue", "{{x}}"}));
    ASSERT_EQ(line.patterns.size(), 2u);
    ASSERT_EQ(line.patterns[0].parts.size(), 2u);
    EXPECT_EQ(line.patterns[0].parts[0].field, NameField::album);
    EXPECT_EQ(line.patterns[1].parts[0].text, "{x}");

    const CommandLine plain = parse({"{albun"});
    EXPECT_FALSE(plain.pattern);
    EXPECT_EQ(plain.names, (std::vector<std::string>{"{albun"}));
    EXPECT_TRUE(plain.patterns.empty());

    const CommandLine refused = parse({"{album}.cue", "{albun}.cue", "--pattern", "a}"});
    EXPECT_EQ(refused.request, Request::refused);
    EXPECT_TRUE(refused.names.empty());
    EXPECT_EQ(refused.error, "Invalid pattern '{albun}.cue': unknown field {albun}.\n");
    // An empty pattern names no file, nor does one of "./" alone; the
    // message shows the pattern as given.
    EXPECT_EQ(parse({"--pattern", ""}).error, "Invalid pattern '': it names no file.\n");
    EXPECT_EQ(parse({"--pattern", "./"}).error, "Invalid pattern './': it names no file.\n");
    const CommandLine here = parse({"--pattern", "./{album}.cue"});
    ASSERT_EQ(here.patterns.size(), 1u);
    ASSERT_EQ(here.patterns[0].parts.size(), 2u);
    EXPECT_EQ(here.patterns[0].parts[0].field, NameField::album);
    EXPECT_EQ(here.patterns[0].parts[1].text, ".cue");
    EXPECT_EQ(parse({"--pattern", "{album", "--help"}).request, Request::help);
    EXPECT_EQ(parse({"--pattern=x"}).error, "Option '--pattern' takes no value.\n");
}

// The options beyond the sheets' own, and the names a library run refuses:
// a path would make every album write one file elsewhere.
TEST(CommandLine, ReadsRunOptionsAndLibraryNames)
{
    const CommandLine line = parse({"-nq", "--summary", "-C", "a", "--directory=b", "-Cc", "x.cue"});
    EXPECT_EQ(line.request, Request::sheets);
    EXPECT_TRUE(line.dry_run && line.quiet && line.summary);
    EXPECT_EQ(line.directories, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(line.names, (std::vector<std::string>{"x.cue"}));

    for (const char* name : {"/tmp/all.cue", "../artist.cue", "a/b.cue", ".", "..", "./..", "a/", "./", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(parse({"-r", "--", name}).error,
                  std::string("With --recursive, a sheet is named without a path: '") + name + "'.\n");
        // One album's run keeps names with paths.
        EXPECT_EQ(parse({"--", name}).request, Request::sheets);
    }
    EXPECT_EQ(parse({"-r", "--pattern", "../{album}.cue"}).request, Request::refused);
    for (const char* name : {"album.cue", "./album.cue", ".album.cue", "..cue"})
        EXPECT_EQ(parse({"--recursive", name}).names, (std::vector<std::string>{name})) << name;
}

}  // namespace
