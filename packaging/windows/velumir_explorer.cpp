// What velumir's Explorer verbs run, in a console of their own:
//   velumir-explorer one FOLDER   the sheet of the album in FOLDER
//   velumir-explorer all FOLDER   the sheets of every album below it
// Each sheet is named after its album's folder ({folder}.cue), album.cue at
// the root of a drive. The console stays until a key is pressed, so that
// what velumir printed, and whether it succeeded, can be read.
//
// The folder is read from the command line itself (see folder_given),
// and it and the installation's folder reach velumir.exe untouched, as
// UTF-16 arguments: no command interpreter sees them, which would expand a
// %NAME% in them. The folder is velumir's -C, not this program's working
// folder: a folder that cannot be entered fails in velumir, plainly,
// rather than leaving the run wherever it started. On a library, velumir
// shows its progress and summary in the console.
#include "run_and_wait.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The velumir.exe beside this program, quoted, or "" where its name does
// not fit.
std::wstring program_beside()
{
    std::wstring own(32768, L'\0');
    const DWORD size = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
    if (size == 0 || size >= own.size()) {
        return {};
    }
    own.resize(size);
    return L"\"" + own.substr(0, own.rfind(L'\\') + 1) + L"velumir.exe\"";
}

// Says how it went and waits for a key: one from the console, or, where
// the input is not a console, one character of it.
void say_and_wait(const char* text)
{
    std::printf("\n%s Press any key to close.\n", text);
    std::fflush(stdout);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        FlushConsoleInputBuffer(input);
        INPUT_RECORD record{};
        DWORD read = 0;
        while (ReadConsoleInputW(input, &record, 1, &read) && read == 1 &&
               !(record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)) {
        }
        return;
    }
    char key = 0;
    DWORD read = 0;
    ReadFile(input, &key, 1, &read, nullptr);
}

// `argument` as the run-time's reading of a command line gives it back:
// in quotes, each quote escaped, and the backslashes before a quote or
// the closing one doubled.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The folder Explorer put in for %V: the rest of `line` after the program
// and the mode, without its quotes. The run-time's reading of the line
// would take the `\"` closing a folder that ends in `\`, such as a drive's
// root ("R:\"), for a quote; a folder's name holds no quote.
std::wstring folder_given(const std::wstring& line)
{
    size_t at = line[0] == L'"' ? line.find(L'"', 1) : line.find_first_of(L" \t");
    at = line.find_first_not_of(L" \t", at == std::wstring::npos ? line.size() : at + 1);
    at = line.find_first_of(L" \t", at == std::wstring::npos ? line.size() : at);
    at = line.find_first_not_of(L" \t", at == std::wstring::npos ? line.size() : at);
    const size_t end = line.find_last_not_of(L" \t");
    if (at == std::wstring::npos || end == std::wstring::npos || end < at) {
        return {};
    }
    std::wstring folder = line.substr(at, end + 1 - at);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
        folder = folder.substr(1, folder.size() - 2);
    }
    return folder;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring folder = argc < 3 ? std::wstring() : folder_given(GetCommandLineW());
    if (folder.empty()) {
        say_and_wait("velumir did not run: no folder was given.");
        return 1;
    }
    const std::wstring program = program_beside();
    const std::wstring options = L" -C " + quoted(folder) +
                                 (std::wstring(argv[1]) == L"all" ? L" --recursive" : L"") +
                                 L" --pattern -- \"{folder|album}.cue\"";
    DWORD status = 1;
    if (program.empty() || !run_and_wait(program + options, status)) {
        say_and_wait("velumir did not run: velumir.exe cannot be started.");
        return 1;
    }
    char text[64];
    if (status == 0) {
        std::snprintf(text, sizeof text, "velumir succeeded.");
    } else {
        std::snprintf(text, sizeof text, "velumir failed (exit status %d).",
                      static_cast<int>(status));
    }
    say_and_wait(text);
    return static_cast<int>(status);
}
