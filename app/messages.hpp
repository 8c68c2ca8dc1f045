#pragma once
// Every message of a run: one line on standard output. An album's messages
// go out straight away, or, in a walk over a library, to the walk, which
// prints them in its fixed order after the album's path.
#include <string>
#include <string_view>

struct Messages {
    // Where each line goes; null: standard output, at once.
    void (*deliver)(void* to, std::string_view line) = nullptr;
    void* to = nullptr;
    std::string prefix;  // before every line ("Artist/Album: ")
    // Set once memory ran out: a walk tries the album again when it has
    // memory to spare.
    mutable bool ran_short = false;
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void print_message(const Messages& messages, const char* format, ...);

// "Memory allocation failed.", which marks the messages as ran short.
void print_out_of_memory(const Messages& messages);

// Writes `text` to standard output and flushes it, so that a run stopped
// part way, or watched through a pipe, shows every line it got to. A
// failure is kept for finish_output.
void print_text(std::string_view text);

// A status line on standard error (a library run's progress on a
// terminal), drawn over the last one; it is erased before any text of
// standard output goes to the terminal, and by a stop, so that no line is
// left half overwritten.
void show_status(std::string_view line);
void clear_status();

// A line for standard error (the summary), the status line erased first.
void print_error_line(std::string_view line);

// Standard output was found closed at start (and stands on the null
// device): every message written after all is one that fails with `error`.
void output_was_closed(int error);

// The run's status once its messages are out: where any of them could not
// be written to standard output (a full disk, a closed descriptor), says
// so on standard error as GNU tools do ("velumir: write error: No space
// left on device") and gives -1; otherwise `status`. A reader that went
// away ends the run by SIGPIPE before this.
int finish_output(int status);
