// Patterns: what they read as, what they refuse, and what they make of an
// album's values.
#include "app/naming/name_pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// A pattern made into a name, or the field that had no value ("!year"),
// or the pattern's error ("?unmatched '{'").
std::string expanded(const std::string& text, const AlbumFields& fields, size_t* extension = nullptr,
                     size_t limit = 1 << 20)
{
    NamePattern pattern;
    std::string error;
    if (parse_name_pattern(text, pattern, error) != 0)
        return error.insert(0, 1, '?');
    ExpandedName name;
    if (const auto missing = expand_name_pattern(pattern, fields, limit, name))
        return std::string(field_name(*missing)).insert(0, 1, '!');
    if (extension != nullptr)
        *extension = name.extension;
    return name.text;
}

AlbumFields some_fields()
{
    AlbumFields fields;
    fields[static_cast<size_t>(NameField::album)] = "Blue";
    fields[static_cast<size_t>(NameField::artist)] = "Ann";
    fields[static_cast<size_t>(NameField::albumartist)] = "Ann & Bo";
    fields[static_cast<size_t>(NameField::disc)] = "2";
    fields[static_cast<size_t>(NameField::folder)] = "Blue (2001)";
    fields[static_cast<size_t>(NameField::genre)] = "";  // an empty value is none
    return fields;
}

TEST(NamePattern, ExpandsFieldsFallbacksAndBraces)
{
    const struct {
        const char* pattern;
        std::string name;
    } cases[] = {
        {"{artist} - {album}.cue", "Ann - Blue.cue"},
        {"{albumartist} - {album}.cue", "Ann & Bo - Blue.cue"},
        {"{folder}/{disc}", "Blue (2001)/2"},  // separators are the plain name's concern
        {"{year|unknown}.cue", "unknown.cue"},
        {"{year|}{album}.cue", "Blue.cue"},
        {"{genre|none}", "none"},
        {"{year}.cue", "!year"},
        {"{genre}", "!genre"},
        {"{album|x} {year}", "!year"},
        {"{{album}}.cue", "{album}.cue"},
        {"a}}b{{c", "a}b{c"},
        {"plain.cue", "plain.cue"},
        {"{album|a b.c}", "Blue"},
        // Only braces are doubled to stand for themselves; every other
        // byte, of a letter or of a character in UTF-8, is its own.
        {"Hello {album}.cue", "Hello Blue.cue"},
        {"xxxx..cue", "xxxx..cue"},
        {"\xE4\xBA\xBA \xE3\x83\xAD\xE3\x83\x83\xE3\x82\xAF {album}", "\xE4\xBA\xBA \xE3\x83\xAD\xE3\x83\x83\xE3\x82\xAF Blue"},
        {"{year|a b.c}", "a b.c"},
        // Errors of the pattern itself. An empty one (an unset shell
        // variable) would name every sheet "_".
        {"", "?it names no file"},
        {"{albun}.cue", "?unknown field {albun}"},
        {"{Album}", "?unknown field {Album}"},
        {"{}", "?unknown field {}"},
        {"{ album }", "?unknown field { album }"},
        {"{album", "?unmatched '{'"},
        {"{album{year}}", "?unmatched '{'"},
        {"{album|a{b}", "?a fallback holds no brace"},
        {"{album|a{{b}", "?a fallback holds no brace"},
        {"album}.cue", "?unmatched '}'"},
        {"{album}}}}", "?unmatched '}'"},
        {"{album|a|b}", "?a fallback holds no '|'"},
        {"{year|a}b}", "?unmatched '}'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expanded(c.pattern, some_fields()), c.name) << c.pattern;
}

// A pattern that starts with "./" names what follows it, as a plain name
// does: the dot and the separator would otherwise make "_._Blue.cue".
TEST(NamePattern, NamesWhatFollowsTheCurrentDirectory)
{
    const struct {
        const char* text;
        const char* separators;
        const char* after;
    } cases[] = {
        {"./{album}.cue", "/", "{album}.cue"},
        {"././/{album}.cue", "/", "{album}.cue"},
        {".\\{album}.cue", "/\\", "{album}.cue"},
        {"./.\\{album}", "/\\", "{album}"},
        // A backslash is a character of a POSIX name.
        {".\\{album}.cue", "/", ".\\{album}.cue"},
        {"./", "/", ""},
        {".", "/", "."},
        {"..", "/", ".."},
        {"../{album}", "/", "../{album}"},
        {".hack/{album}", "/", ".hack/{album}"},
        {"{album}/./x", "/", "{album}/./x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(after_current_directory(c.text, c.separators), c.after) << c.text;
}

// The extension a cut name keeps is the one the pattern's own text ends
// with, never a dot that a value brings.
TEST(NamePattern, FindsThePatternsExtension)
{
    AlbumFields fields;
    fields[static_cast<size_t>(NameField::album)] = "Vol. 2";
    const struct {
        const char* pattern;
        std::string extension;
    } cases[] = {
        {"{album}.cue", ".cue"},
        {"{album} (live.2001).cue", ".cue"},
        {"{album}", ""},
        {"x.y{album}", ""},
        {"{album}.", "."},
        {"{album|a.b}", ""},
    };
    for (const auto& c : cases) {
        size_t extension = 0;
        const std::string name = expanded(c.pattern, fields, &extension);
        ASSERT_LE(extension, name.size()) << c.pattern;
        EXPECT_EQ(name.substr(extension), c.extension) << c.pattern;
    }
}

// A long pattern of long values keeps only what a name can use before
// its extension, so that its cost is bounded, and the extension whole.
TEST(NamePattern, KeepsTheTextANameCanUse)
{
    AlbumFields fields;
    const std::string value(1 << 20, 'v');
    fields[static_cast<size_t>(NameField::album)] = value;
    std::string pattern;
    for (int i = 0; i < 1000; ++i)
        pattern += "{album}";
    size_t extension = 0;
    const std::string name = expanded(pattern + " (live).cue", fields, &extension, 1020);
    EXPECT_EQ(name, std::string(1020, 'v') + ".cue");
    EXPECT_EQ(extension, 1020u);
}

}  // namespace
