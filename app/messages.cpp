#include "app/messages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.hpp"

namespace {

// The first error that kept a message from standard output (an errno
// value), and the one that every message meets when the descriptor was
// closed at start; 0 for none. Only the main thread prints.
int g_output_error = 0;
int g_closed_error = 0;

// The status line's length while one is shown (then standard output is
// known to share the terminal or not).
size_t g_status_length = 0;

bool output_on_terminal()
{
    static const bool on_terminal = is_terminal(1);
    return on_terminal;
}

void write_error(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Spaces over the line, back at its start: erases it on any terminal or
// console, escape sequences or none.
std::string eraser(size_t length)
{
    return "\r" + std::string(length, ' ') + "\r";
}

void note_output(bool written)
{
    if (g_output_error != 0)
        return;
    if (!written)
        g_output_error = errno != 0 ? errno : EIO;
    else
        g_output_error = g_closed_error;
}

}  // namespace

void print_message(const Messages& messages, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    try {
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        std::string line = messages.prefix;
        if (length > 0) {
            const size_t start = line.size();
            line.resize(start + static_cast<size_t>(length) + 1);
            std::vsnprintf(line.data() + start, static_cast<size_t>(length) + 1, format, arguments);
            line.pop_back();
        }
        if (messages.deliver != nullptr)
            messages.deliver(messages.to, line);
        else
            print_text(line);
    } catch (const std::bad_alloc&) {
        // Caught here and not where the album's work begins, as every
        // message must be: a message for standard output goes there all
        // the same, unbuffered by us; one for a walk is lost with the memory.
        if (messages.deliver == nullptr) {
            std::fputs(messages.prefix.c_str(), stdout);
            va_end(copy);
            va_copy(copy, arguments);
            std::vprintf(format, copy);
            note_output(std::fflush(stdout) == 0 && !std::ferror(stdout));
        }
    }
    va_end(copy);
    va_end(arguments);
}

void print_out_of_memory(const Messages& messages)
{
    messages.ran_short = true;
    print_message(messages, "Memory allocation failed.\n");
}

void print_text(std::string_view text)
{
    if (text.empty())
        return;
    if (g_status_length > 0 && output_on_terminal())
        clear_status();
    errno = 0;
    note_output(std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0);
}

void show_status(std::string_view line)
{
    // A job in the background leaves the terminal to the one in front.
    if (!in_foreground(2))
        return clear_status();
    // Three columns short of the width (80 where it is not known): a line
    // that filled it would wrap, and so would the "^C" the terminal echoes
    // after it, and its start could no longer be returned to. A terminal
    // made narrower is never written wider than it now is.
    const size_t known = terminal_width();
    const size_t width = known > 0 ? known : 80;
    if (width <= 3)
        return clear_status();
    line = line.substr(0, std::min(line.size(), width - 3));
    g_status_length = std::min(g_status_length, width - 3);
    const size_t length = std::max(g_status_length, line.size());
    // The stop's eraser first: a stop that falls while the line is drawn
    // erases all of it.
    write_on_stop(eraser(length));
    std::string drawn = "\r" + std::string(line);
    drawn.append(length - line.size(), ' ');
    write_error(drawn);
    g_status_length = length;
}

void clear_status()
{
    if (g_status_length == 0)
        return;
    write_on_stop({});
    write_error(eraser(g_status_length));
    g_status_length = 0;
}

void print_error_line(std::string_view line)
{
    clear_status();
    write_error(line);
}

void output_was_closed(int error)
{
    g_closed_error = error;
}

int finish_output(int status)
{
    if (g_output_error == 0)
        return status;
    std::fprintf(stderr, "velumir: write error: %s\n", std::strerror(g_output_error));
    return -1;
}
