#include "app/messages.hpp"

#include <cstdarg>
#include <cstdio>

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
    } catch (...) {
        // Out of memory: a message for standard output goes there all the
        // same, unbuffered by us; one for a walk is lost with the memory.
        if (messages.deliver == nullptr) {
            std::fputs(messages.prefix.c_str(), stdout);
            va_end(copy);
            va_copy(copy, arguments);
            std::vprintf(format, copy);
            std::fflush(stdout);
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
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
