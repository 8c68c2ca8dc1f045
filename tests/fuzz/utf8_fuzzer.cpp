// Fuzzes the rule tag text is read by, in a UTF-8 locale (no 8-bit set of
// its own: Windows-1252) and in Latin-1 (iconv). Whatever the bytes, the
// text comes out well-formed UTF-8, and the same text where the bytes were
// well-formed UTF-8 already; a field's cut character is dropped only where
// the rest is well-formed UTF-8, and it is at most three bytes.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "platform/platform.hpp"
#include "tags/utf8.hpp"
#include "text/unicode.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    use_built_locales();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    setenv("LC_ALL", data[0] % 2 == 0 ? "C.UTF-8" : "en_US.ISO-8859-1", 1);
    set_up_locale();
    // A value's text ends at its first NUL, as the readers hand it on.
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    bytes = bytes.substr(0, bytes.find('\0'));
    const bool well_formed = is_well_formed_utf8(bytes);

    std::string text;
    decode_tag_text(bytes, decode_system_8bit, text);
    fuzz_check(is_well_formed_utf8(text));
    fuzz_check(!well_formed || text == bytes);
    fuzz_check(text.empty() == bytes.empty());

    std::string windows_1252;
    append_windows_1252(bytes, windows_1252);
    fuzz_check(is_well_formed_utf8(windows_1252));
    fuzz_check(windows_1252.size() >= bytes.size() && windows_1252.size() <= 3 * bytes.size());

    const size_t kept = length_without_cut_character(bytes);
    fuzz_check(kept <= bytes.size());
    if (kept < bytes.size())
        fuzz_check(bytes.size() - kept <= 3 && !well_formed && is_well_formed_utf8(bytes.substr(0, kept)));
    return 0;
}
