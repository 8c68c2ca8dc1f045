// Starts the command line held in VELUMIR_COMMAND_LINE exactly as it is, as
// Explorer starts a verb's command, waits for it and exits with its status.
// Wine makes the command line of a program it starts from Linux out of the
// separate arguments, quoting them anew; a verb's line must reach
// CreateProcessW untouched, with its own quotes.
#include "run_and_wait.h"

#include <windows.h>

#include <cstdio>
#include <vector>

int main()
{
    const wchar_t* variable = L"VELUMIR_COMMAND_LINE";
    const DWORD size = GetEnvironmentVariableW(variable, nullptr, 0);
    if (size == 0) {
        std::fputs("set VELUMIR_COMMAND_LINE to the command line to run\n", stderr);
        return 2;
    }
    std::vector<wchar_t> line(size);
    GetEnvironmentVariableW(variable, line.data(), size);
    DWORD status = 0;
    if (!run_and_wait(line.data(), status)) {
        std::fprintf(stderr, "CreateProcessW failed: error %lu\n", GetLastError());
        return 2;
    }
    return static_cast<int>(status);
}
