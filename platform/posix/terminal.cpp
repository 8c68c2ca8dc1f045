// Terminals and the current directory on POSIX.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"

bool is_terminal(int stream)
{
    return isatty(stream) == 1;
}

bool is_pipe(int stream)
{
    struct stat status;
    return fstat(stream, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

bool in_foreground(int stream)
{
    const pid_t group = tcgetpgrp(stream);
    // A stream with no controlling terminal makes tcgetpgrp return -1, and such a stream counts as
    // in the foreground.
    return group < 0 || group == getpgrp();
}

size_t terminal_width()
{
    struct winsize size = {};
    // The width is taken from standard error, so it is 0 when ioctl fails, such as when standard
    // error goes to a file.
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int enter_directory(const std::string& directory, std::string& reason)
{
    if (chdir(directory.c_str()) == 0)
        return 0;
    // Only a failure sets `reason`, from errno, which chdir leaves behind.
    reason = std::strerror(errno);
    return -1;
}
