#pragma once
// The lines of a sheet as text: how a value or a file name goes between
// its quotes.
#include <string>
#include <string_view>

enum class Text { file_name, value };

bool has_text(const char* text);

// Appends `before`, the text and `after`. Texts go in as the tags and the
// directory hold them, with two exceptions. A line break would start a line
// of its own making (a FILE line pointing anywhere), so CR and LF become
// spaces. A sheet has no escape for a double quote: one inside a value makes
// players reject the whole sheet or cut the value short, so in a value it
// becomes an apostrophe. A file name keeps it, as it must name the file.
void append_line(std::string& out, const char* before, std::string_view text, const char* after, Text kind);
