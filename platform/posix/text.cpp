// Text conversion on POSIX systems: 16-bit units to the character set of the
// user's locale (LC_CTYPE, taken once at start). UTF-8 and ASCII are encoded
// directly; other sets go through iconv one character (one unit, or a
// surrogate pair) at a time, so that each character the set cannot
// represent, lone surrogates included, becomes one "?".
#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <strings.h>

#include "platform/platform.hpp"

namespace {

enum class Charset { utf8, ascii, other };

Charset g_charset = Charset::ascii;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
// From UTF-16 to the locale's set, where that set is neither UTF-8 nor ASCII.
iconv_t g_converter = kNoConverter;

bool is_surrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Writes the character at units[i] as UTF-8 at `out`, at most four bytes,
// and moves `i` past its units; returns the end.
char* put_utf8(const uint16_t* units, size_t& i, size_t count, char* out)
{
    const uint16_t unit = units[i++];
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | unit >> 6);
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else if (starts_surrogate_pair(units, i - 1, count)) {
        const uint32_t character = 0x10000u + ((unit - 0xD800u) << 10) + (units[i++] - 0xDC00u);
        *out++ = static_cast<char>(0xF0 | character >> 18);
        *out++ = static_cast<char>(0x80 | (character >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (character >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (character & 0x3F));
    } else if (is_surrogate(unit)) {
        *out++ = '?';
    } else {
        *out++ = static_cast<char>(0xE0 | unit >> 12);
        *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// Converts the `length` units (one character) at `units` through iconv, or
// appends one "?" where the character set lacks the character.
void append_converted(iconv_t converter, const uint16_t* units, size_t length, std::string& out)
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
    if (converter == kNoConverter || (length == 1 && is_surrogate(units[0])) ||
        iconv(converter, &in_next, &in_left, &out_next, &out_left) == static_cast<size_t>(-1)) {
        out += '?';
        return;
    }
    out.append(buffer, static_cast<size_t>(out_next - buffer));
}

}  // namespace

void init_platform()
{
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0)
        g_charset = Charset::utf8;
    else if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0)
        g_charset = Charset::ascii;
    else
        g_charset = Charset::other;
    if (g_converter != kNoConverter)
        iconv_close(g_converter);
    g_converter = g_charset == Charset::other ? iconv_open(codeset, "UTF-16LE") : kNoConverter;
}

int convert_to_code_page(const uint16_t* units, size_t count, std::string& out)
{
    out.clear();
    if (g_charset == Charset::other) {
        for (size_t i = 0; i < count && units[i] != 0;) {
            const size_t length = starts_surrogate_pair(units, i, count) ? 2 : 1;
            if (units[i] < 0x80)
                out += static_cast<char>(units[i]);
            else
                append_converted(g_converter, units + i, length, out);
            i += length;
        }
        return 0;
    }
    // UTF-8 and ASCII take at most three bytes a unit (four a pair): written
    // straight in.
    out.resize(count * 3);
    char* next = out.data();
    for (size_t i = 0; i < count && units[i] != 0;) {
        if (g_charset == Charset::utf8) {
            next = put_utf8(units, i, count, next);
        } else {
            *next++ = units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
            i += starts_surrogate_pair(units, i, count) ? 2 : 1;
        }
    }
    out.resize(static_cast<size_t>(next - out.data()));
    return 0;
}
