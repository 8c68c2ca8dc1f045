#include "app/sheet_lines.hpp"

bool has_text(const char* text)
{
    return text != nullptr && *text != '\0';
}

void append_line(std::string& out, const char* before, std::string_view text, const char* after, Text kind)
{
    out += before;
    const size_t start = out.size();
    out += text;
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
        else if (out[i] == '"' && kind == Text::value)
            out[i] = '\'';
    }
    out += after;
}
