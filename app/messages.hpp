#pragma once
// Every message of a run: one line on standard output. A walk over a
// library names the album before each of its messages.
#include <string>

// What goes before every message from now on ("Artist/Album: "), or
// nothing.
void set_message_prefix(std::string prefix);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void print_message(const char* format, ...);
