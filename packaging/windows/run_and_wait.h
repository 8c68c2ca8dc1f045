// Starts a program by its command line as it is, with this process's
// console and standard handles, in the current folder, and waits for it.
#pragma once

#include <windows.h>

#include <string>

// The program's exit status; false where it cannot be started (the cause
// in GetLastError).
inline bool run_and_wait(std::wstring line, DWORD& status)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
