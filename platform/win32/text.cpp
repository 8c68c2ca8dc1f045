// Text and names on Windows. A sheet in the ANSI code page is converted by
// the system, which replaces every character the page cannot represent with
// its best fit or its default character; a UTF-8 sheet holds the text as it
// is. Where the ANSI code page is itself UTF-8 (65001, "Use Unicode UTF-8
// for worldwide language support"), the system's sheets and messages are
// UTF-8 in every respect, as --utf8 makes them elsewhere.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/charset_steps.hpp"
#include "platform/platform.hpp"
#include "platform/win32/wide.hpp"

namespace {

bool code_page_is_utf8()
{
    return GetACP() == CP_UTF8;
}

}  // namespace

void set_up_locale()
{
}

bool system_charset_is_utf8()
{
    return code_page_is_utf8();
}

void append_in_system_charset(const std::vector<uint16_t>& units, std::string& out)
{
    // The conversion writes "??" for a surrogate pair; a character beyond
    // the 16-bit range is one "?", as on POSIX.
    const std::wstring wide = one_unit_per_character(units.data(), units.size());
    const int count = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(length));
    WideCharToMultiByte(CP_ACP, 0, wide.data(), count, out.data() + start, length, nullptr, nullptr);
}

bool decode_system_8bit(std::string_view bytes, std::string& out)
{
    if (code_page_is_utf8())
        return false;
    const std::wstring wide = from_code_page(bytes);
    const std::vector<uint16_t> units(wide.begin(), wide.end());
    out.clear();
    append_utf8(units.data(), units.size(), LoneSurrogates::replace, out);
    return true;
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
    if (code_page_is_utf8())
        return true;
    const std::wstring wide = to_wide(name);
    return from_code_page(to_code_page(wide)) == wide;
}

std::string name_in_charset(std::string_view name, SheetCharset charset)
{
    return writes_utf8(charset) ? std::string(name) : to_code_page(to_wide(name));
}

std::string shown_name(std::string_view name)
{
    std::string shown;
    if (code_page_is_utf8()) {
        // A lone surrogate, which a name may hold, is no UTF-8 character.
        const std::wstring wide = to_wide(name);
        const std::vector<uint16_t> units(wide.begin(), wide.end());
        append_utf8(units.data(), units.size(), LoneSurrogates::replace, shown);
    } else {
        shown = to_code_page(to_wide(name));
    }
    mask_control_characters(shown);
    return shown;
}

const bool kWindowsNames = true;

std::string name_from_text(std::string_view text)
{
    return std::string(text);
}

std::string text_from_name(std::string_view name)
{
    return std::string(name);
}

size_t name_length(std::string_view text)
{
    return to_wide(text).size();
}
