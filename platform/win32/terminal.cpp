// Consoles and the current directory on Windows.
#include <windows.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/win32/wide.hpp"

namespace {

HANDLE stream_handle(int stream)
{
    return GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// The system's own words for an error, without the line end it gives.
std::string error_text(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? from_wide(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

// A console, not a file or pipe, and not the NUL device (which _isatty
// takes for a character device like a console).
bool is_terminal(int stream)
{
    DWORD mode = 0;
    return GetConsoleMode(stream_handle(stream), &mode) != 0;
}

bool is_pipe(int stream)
{
    return GetFileType(stream_handle(stream)) == FILE_TYPE_PIPE;
}

// A console has no jobs in the background.
bool in_foreground(int)
{
    return true;
}

size_t terminal_width()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(stream_handle(2), &info) == 0)
        return 0;
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

int enter_directory(const std::string& directory, std::string& reason)
{
    if (SetCurrentDirectoryW(to_wide(directory).c_str()) != 0)
        return 0;
    reason = error_text(GetLastError());
    return -1;
}
