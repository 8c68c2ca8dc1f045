// Text conversion on Windows: 16-bit units to the ANSI code page, which
// replaces every character it cannot represent with its default character.
#include <windows.h>

#include "platform/platform.hpp"

void init_platform()
{
}

int convert_to_code_page(const uint16_t* units, size_t count, std::string& out)
{
    const auto* wide = reinterpret_cast<const wchar_t*>(units);
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return -1;
    out.assign(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), out.data(), length, nullptr, nullptr) == 0)
        return -1;
    out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
    return 0;
}
