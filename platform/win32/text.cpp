// Text and names on Windows. A sheet in the ANSI code page is converted by
// the system, which replaces every character the page cannot represent with
// its best fit or its default character; a UTF-8 sheet is encoded here.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/win32/wide.hpp"

void init_platform()
{
}

int convert_to_code_page(const uint16_t* units, size_t count, SheetCharset charset, std::string& out)
{
    out.clear();
    if (charset == SheetCharset::utf8) {
        append_utf8(units, count, LoneSurrogates::replace, out);
        return 0;
    }
    // The conversion writes "??" for a surrogate pair; a character beyond
    // the 16-bit range has always been one "?" here.
    const std::wstring collapsed = one_unit_per_character(units, count);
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

int convert_8bit_text(std::string_view bytes, SheetCharset charset, std::string& out)
{
    out.clear();
    if (charset == SheetCharset::system || is_well_formed_utf8(bytes)) {
        out.assign(bytes);
        return 0;
    }
    const std::wstring wide = from_code_page(bytes);
    const std::vector<uint16_t> units(wide.begin(), wide.end());
    append_utf8(units.data(), units.size(), LoneSurrogates::replace, out);
    return 0;
}

// The run-time's own splitting of the wide command line, the one that
// makes argv from the ANSI one.
extern "C" int __wgetmainargs(int* count, wchar_t*** arguments, wchar_t*** environment, int expand_wildcards,
                              int* start_info);

std::vector<std::string> program_arguments(int argc, char** argv)
{
    // argv holds the arguments in the ANSI code page, "?" for what it
    // lacks; the wide command line holds them as typed.
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int new_mode = 0;
    if (__wgetmainargs(&count, &wide, &environment, 0, &new_mode) < 0 || wide == nullptr)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(from_wide(wide[i], wcslen(wide[i])));
    return arguments;
}

bool name_fits_system_charset(std::string_view name)
{
    // A name fits when it comes back from the code page unchanged: a best
    // fit ("o" for "ō") names another file, or none.
    const std::wstring wide = to_wide(name);
    return from_code_page(to_code_page(wide)) == wide;
}

std::string name_in_charset(std::string_view name, SheetCharset charset)
{
    return charset == SheetCharset::utf8 ? std::string(name) : to_code_page(to_wide(name));
}

std::string shown_name(std::string_view name)
{
    return to_code_page(to_wide(name));
}
