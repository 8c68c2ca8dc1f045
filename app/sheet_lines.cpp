#include "app/sheet_lines.hpp"

namespace {

// The text in the sheet's character set, in the scratch text.
const std::string& in_sheet_charset(SheetText& out, std::string_view text, Text kind)
{
    if (kind == Text::file_name)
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

void append_line(SheetText& out, const char* before, std::string_view text, const char* after, Text kind)
{
    std::string& lines = out.lines;
    lines += before;
    const size_t start = lines.size();
    lines += in_sheet_charset(out, text, kind);
    for (size_t i = start; i < lines.size(); ++i) {
        if (lines[i] == '\r' || lines[i] == '\n')
            lines[i] = ' ';
        else if (lines[i] == '"' && kind == Text::value)
            lines[i] = '\'';
    }
    lines += after;
}

bool is_one_word(SheetText& out, std::string_view value)
{
    return in_sheet_charset(out, value, Text::value).find_first_of(" \t\r\n\"") == std::string::npos;
}
