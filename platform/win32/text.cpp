// Text conversion on Windows: 16-bit units to the ANSI code page, which
// replaces every character it cannot represent with its default character.
#include <windows.h>

#include <string>

#include "platform/platform.hpp"

void init_platform()
{
}

int convert_to_code_page(const uint16_t* units, size_t count, std::string& out)
{
    // The conversion writes "??" for a surrogate pair; a character beyond
    // the 16-bit range has always been one "?" here, so each pair is one
    // before it starts.
    std::wstring collapsed;
    collapsed.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (starts_surrogate_pair(units, i, count)) {
            collapsed += L'?';
            ++i;
        } else {
            collapsed += static_cast<wchar_t>(units[i]);
        }
    }
    const wchar_t* wide = collapsed.data();
    count = collapsed.size();
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return -1;
    out.assign(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), out.data(), length, nullptr, nullptr) == 0)
        return -1;
    out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
    return 0;
}
