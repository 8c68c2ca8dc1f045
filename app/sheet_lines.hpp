#pragma once
// The lines of a sheet as text: how a value or a file name goes between
// its quotes, in the sheet's character set.
#include <string>
#include <string_view>

#include "platform/platform.hpp"

// What goes between a line's quotes: a file's name or a tag's value.
enum class Quoted { file_name, value };

// Lines gathered for a sheet, in its character set.
struct SheetText {
    SheetCharset charset = SheetCharset::system;
    std::string lines;
    std::string converted;  // scratch, reused from line to line
};

// Whether a value (a tag's, which may be missing) holds any text.
bool has_text(const char* text);

// Whether two values hold the same text, byte for byte, a missing value
// counting as an empty one: values compare as tagged, before any
// conversion to the sheet's character set.
bool same_text(const char* a, const char* b);

// Appends `before`, the text and `after`. Values come as the tags hold them
// (UTF-8) and file names as the directory does; each is converted here to
// the sheet's character set, so that what the lines compare and choose is
// the text as tagged. Then two exceptions. A line break would start a line
// of its own making (a FILE line pointing anywhere), so CR and LF become
// spaces. A sheet has no escape for a double quote: one inside a value makes
// players reject the whole sheet or cut the value short, so in a value it
// becomes an apostrophe. A file name keeps it, as it must name the file.
void append_line(SheetText& out, const char* before, std::string_view text, const char* after, Quoted kind);

// Whether the value, as the sheet would hold it, is one word: no space,
// tab, line break or double quote.
bool is_one_word(SheetText& out, std::string_view value);
