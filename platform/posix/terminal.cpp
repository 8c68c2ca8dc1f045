// Terminals and the current directory on POSIX.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"

bool is_terminal(int stream)
{
    return isatty(stream) == 1;
}

size_t terminal_width()
{
    struct winsize size = {};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int enter_directory(const std::string& directory, std::string& reason)
{
    if (chdir(directory.c_str()) == 0)
        return 0;
    reason = std::strerror(errno);
    return -1;
}
