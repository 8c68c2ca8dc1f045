#include "app/sheet_lines.hpp"

#include <cstring>

bool has_text(const char* text)
{
    return text != nullptr && *text != '\0';
}

void append_line(std::string& out, const char* before, std::string_view text, const char* after, Text kind)
{
    // Room for this line and as much again, at once: grown piece by piece,
    // a block that takes a value of hundreds of MiB would move, and for a
    // moment be held twice, as the closing quote and the next line arrive.
    const size_t needed = out.size() + std::strlen(before) + text.size() + std::strlen(after);
    if (needed > out.capacity())
        out.reserve(2 * needed);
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
