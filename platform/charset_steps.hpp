#pragma once
// The sheet's character set: what every system decides alike
// (platform/charset.cpp), and the conversion that differs by system, which
// it calls. Internal to the platform layer.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.hpp"

// Whether a sheet in `charset` holds its text as UTF-8, as it is: a sheet
// asked for in UTF-8, or one in a system's set that is UTF-8 already.
bool writes_utf8(SheetCharset charset);

// Whether the system's own set writes its sheets in UTF-8.
bool system_charset_is_utf8();

// Appends the UTF-16 `units` (of valid UTF-8 text) to `out` in the system's
// own set, which is not UTF-8: "?" for each character that set cannot
// represent (on Windows, the ANSI code page's best fit first).
void append_in_system_charset(const std::vector<uint16_t>& units, std::string& out);
