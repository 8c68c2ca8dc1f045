// Text conversion on POSIX systems. The sheet's character set is the user's
// locale's (LC_CTYPE, taken once at start), or UTF-8. UTF-8 text is written
// as it is; other sets go through iconv one character (one unit, or a
// surrogate pair) at a time, so that each character the set cannot
// represent becomes one "?". Names are bytes, written as they are and shown
// so but for control characters.
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/charset_steps.hpp"
#include "platform/platform.hpp"
#include "text/ascii.hpp"

namespace {

enum class LocaleSet { utf8, ascii, other };

LocaleSet g_locale = LocaleSet::ascii;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
// From UTF-16 to the locale's set, and from that set to UTF-8, where the
// locale's set is neither UTF-8 nor ASCII.
std::string g_codeset;
unsigned g_generation = 0;  // counts set_up_locale calls, each of which may change the set

// A converter keeps state between calls, so each thread has its own,
// opened on first use after the locale was taken, and closed when the
// thread ends.
struct Converter {
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { close(); }

    void close()
    {
        if (handle != kNoConverter)
            iconv_close(handle);
        handle = kNoConverter;
    }

    iconv_t open(const char* to, const char* from)
    {
        if (generation != g_generation) {
            close();
            if (g_locale == LocaleSet::other)
                handle = iconv_open(to, from);
            generation = g_generation;
        }
        return handle;
    }

    iconv_t handle = kNoConverter;
    unsigned generation = 0;
};

iconv_t to_locale()
{
    thread_local Converter converter;
    return converter.open(g_codeset.c_str(), "UTF-16LE");
}

iconv_t from_locale()
{
    thread_local Converter converter;
    return converter.open("UTF-8", g_codeset.c_str());
}

bool is_surrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Converts the `length` units (one character) at `units` through iconv, or
// appends one "?" where the character set lacks the character.
void append_converted(const uint16_t* units, size_t length, std::string& out)
{
    char in[4];
    for (size_t k = 0; k < length; ++k) {
        in[2 * k] = static_cast<char>(units[k] & 0xFF);
        in[2 * k + 1] = static_cast<char>(units[k] >> 8);
    }
    char buffer[16];
    char* in_next = in;
    char* out_next = buffer;
    size_t in_left = 2 * length;
    size_t out_left = sizeof buffer;
    const iconv_t converter = to_locale();
    if (converter == kNoConverter || (length == 1 && is_surrogate(units[0])) ||
        iconv(converter, &in_next, &in_left, &out_next, &out_left) == static_cast<size_t>(-1)) {
        out += '?';
        return;
    }
    out.append(buffer, static_cast<size_t>(out_next - buffer));
}

// Text in the locale's 8-bit set to UTF-8, "?" for each byte that is not
// a character of that set.
void append_from_locale(std::string_view bytes, std::string& out)
{
    char* in_next = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    const iconv_t converter = from_locale();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    while (in_left > 0) {
        char buffer[256];
        char* out_next = buffer;
        size_t out_left = sizeof buffer;
        const bool failed = converter == kNoConverter ||
                            iconv(converter, &in_next, &in_left, &out_next, &out_left) == static_cast<size_t>(-1);
        out.append(buffer, static_cast<size_t>(out_next - buffer));
        if (failed && (converter == kNoConverter || errno != E2BIG)) {
            out += '?';
            ++in_next;
            --in_left;
        }
    }
}

}  // namespace

void set_up_locale()
{
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (equal_ignoring_ascii_case(codeset, "UTF-8") || equal_ignoring_ascii_case(codeset, "utf8"))
        g_locale = LocaleSet::utf8;
    else if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || equal_ignoring_ascii_case(codeset, "ASCII"))
        g_locale = LocaleSet::ascii;
    else
        g_locale = LocaleSet::other;
    g_codeset = codeset;
    ++g_generation;
}

// A plain-ASCII locale is almost never a choice but a missing one (cron,
// service units, containers); its sheets are UTF-8, which every player
// reads, rather than "?" for every other letter.
bool system_charset_is_utf8()
{
    return g_locale != LocaleSet::other;
}

void append_in_system_charset(const std::vector<uint16_t>& units, std::string& out)
{
    for (size_t i = 0; i < units.size();) {
        const size_t length = starts_surrogate_pair(units.data(), i, units.size()) ? 2 : 1;
        if (units[i] < 0x80)
            out += static_cast<char>(units[i]);
        else
            append_converted(units.data() + i, length, out);
        i += length;
    }
}

bool decode_system_8bit(std::string_view bytes, std::string& out)
{
    if (g_locale != LocaleSet::other)
        return false;
    out.clear();
    append_from_locale(bytes, out);
    return true;
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool name_fits_system_charset(std::string_view)
{
    return true;
}

std::string name_in_charset(std::string_view name, SheetCharset)
{
    return std::string(name);
}

std::string shown_name(std::string_view name)
{
    std::string shown(name);
    mask_control_characters(shown);
    return shown;
}

const bool kWindowsNames = false;

std::string name_from_text(std::string_view text)
{
    std::string name;
    convert_to_charset(text, SheetCharset::system, name);
    return name;
}

std::string text_from_name(std::string_view name)
{
    std::string text;
    if (!decode_system_8bit(name, text))
        text = name;
    return text;
}

size_t name_length(std::string_view text)
{
    return name_from_text(text).size();
}
