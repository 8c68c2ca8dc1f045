// The sheet's character set, decided alike on every system; only the
// conversion into the system's own set differs (platform/charset_steps.hpp).
#include <string>
#include <vector>

#include "platform/charset_steps.hpp"
#include "platform/platform.hpp"
#include "text/unicode.hpp"

bool writes_utf8(SheetCharset charset)
{
    return charset == SheetCharset::utf8 || system_charset_is_utf8();
}

void convert_to_charset(std::string_view text, SheetCharset charset, std::string& out)
{
    out.clear();
    std::vector<uint16_t> units;
    // Tag values are UTF-8 by the time they are written; other bytes would
    // have no character to convert, and go out as they are.
    if (writes_utf8(charset) || !utf8_to_units(text, units)) {
        out.assign(text);
        return;
    }
    append_in_system_charset(units, out);
}
