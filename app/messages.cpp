#include "app/messages.hpp"

#include <cstdarg>
#include <cstdio>

namespace {

std::string g_prefix;

}  // namespace

void set_message_prefix(std::string prefix)
{
    g_prefix = std::move(prefix);
}

void print_message(const char* format, ...)
{
    std::fputs(g_prefix.c_str(), stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    // Each line out as soon as it is said: a run stopped part way, or
    // watched through a pipe, shows every message it got to.
    std::fflush(stdout);
}
