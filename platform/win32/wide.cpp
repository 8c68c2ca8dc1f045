/*
 * Converts names between the UTF-8 the program keeps and the UTF-16 units of the wide calls, and
 * between those units and the ANSI code page. wide_path uses full_wide_path to decide whether a
 * name needs the long-path prefix, and to_code_page collapses surrogate pairs through
 * one_unit_per_character before converting.
 */
#include "platform/win32/wide.hpp"

#include <windows.h>

#include <vector>

#include "text/unicode.hpp"

namespace {

// Below the 260-character limit, less room for the 8.3 name a directory
// call appends.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

}  // namespace

std::wstring full_wide_path(const std::wstring& name)
{
    // GetFullPathNameW returns the length without the terminator when the buffer fits, and the
    // size it needs, terminator included, when it does not: a 300-character path gets 301, the
    // buffer grows to 301, and the next pass returns 300.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return std::wstring();
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');
    }
}

std::wstring to_wide(std::string_view name)
{
    std::vector<uint16_t> units;
    // A name that does not convert becomes the empty string.
    if (!utf8_to_units(name, units))
        units.clear();
    return std::wstring(units.begin(), units.end());
}

std::string from_wide(const wchar_t* units, size_t count)
{
    const std::vector<uint16_t> copy(units, units + count);
    std::string name;
    append_utf8(copy.data(), copy.size(), LoneSurrogates::keep, name);
    return name;
}

std::wstring wide_path(std::string_view name)
{
    // A short relative name in a long current directory reaches past the
    // limit too, so the full path decides.
    const std::wstring wide = to_wide(name);
    // A name that already carries the prefix is returned as it is.
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    const std::wstring full = full_wide_path(wide);
    // A name short enough is returned as given, relative or not, and so is one whose full path
    // failed and came back empty.
    if (full.size() < kPlainPathLimit)
        return wide;
    // A network path \\server\share becomes \\?\UNC\server\share.
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring one_unit_per_character(const uint16_t* units, size_t count)
{
    std::wstring collapsed;
    collapsed.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (starts_surrogate_pair(units, i, count)) {
            collapsed += L'?';
            // The pair's second unit is skipped; a lone surrogate goes to the other branch and is
            // copied as it stands.
            ++i;
        } else {
            collapsed += static_cast<wchar_t>(units[i]);
        }
    }
    return collapsed;
}

std::string to_code_page(const std::wstring& name)
{
    const std::vector<uint16_t> units(name.begin(), name.end());
    const std::wstring wide = one_unit_per_character(units.data(), units.size());
    const int count = static_cast<int>(wide.size());
    if (count == 0)
        return std::string();
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), count, nullptr, 0, nullptr, nullptr);
    // A sizing call that fails returns 0, which gives an empty string.
    std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), count, out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring from_code_page(std::string_view text)
{
    const int count = static_cast<int>(text.size());
    if (count == 0)
        return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), count, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), count, wide.data(), length);
    return wide;
}
