#include "app/sheet_lines.hpp"

#include <cstring>

namespace {

// The text in the sheet's character set, in the scratch text.
const std::string& in_sheet_charset(SheetText& out, std::string_view text, Quoted kind)
{
    if (kind == Quoted::file_name)
        out.converted = name_in_charset(text, out.charset);
    else
        convert_to_charset(text, out.charset, out.converted);
    return out.converted;
}

}  // namespace

bool has_text(const char* text)
{
    return text != nullptr && *text != '\0';
}

bool same_text(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

void append_line(SheetText& out, const char* before, std::string_view text, const char* after, Quoted kind)
{
    std::string& lines = out.lines;
    const std::string& converted = in_sheet_charset(out, text, kind);
    // Room for this line and as much again, at once: grown piece by piece,
    // a sheet that takes a value of hundreds of MiB would move, and for a
    // moment be held twice, as the closing quote and the next line arrive.
    const size_t needed = lines.size() + std::strlen(before) + converted.size() + std::strlen(after);
    if (needed > lines.capacity())
        lines.reserve(2 * needed);
    lines += before;
    const size_t start = lines.size();
    lines += converted;
    for (size_t i = start; i < lines.size(); ++i) {
        if (lines[i] == '\r' || lines[i] == '\n')
            lines[i] = ' ';
        else if (lines[i] == '"' && kind == Quoted::value)
            lines[i] = '\'';
    }
    lines += after;
}

bool is_one_word(SheetText& out, std::string_view value)
{
    return in_sheet_charset(out, value, Quoted::value).find_first_of(" \t\r\n\"") == std::string::npos;
}
