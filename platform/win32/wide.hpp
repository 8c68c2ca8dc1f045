#pragma once
// Names on Windows. The system's wide calls take UTF-16; velumir keeps names
// as UTF-8 (a lone surrogate, which Windows allows in a name, in the
// three-byte form), so that every name a directory lists can be turned back
// into the units that reach its file. The ANSI calls would reach only the
// names that fit the code page. Internal to the platform layer.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/platform.hpp"

std::wstring to_wide(std::string_view name);
std::string from_wide(const wchar_t* units, size_t count);

// The name made absolute against the current directory, at any length;
// empty when that cannot be done.
std::wstring full_wide_path(const std::wstring& name);

// The name for the wide file calls. Paths are limited to 260 characters,
// relative names with the current directory included; a name that reaches
// further is made absolute and given the "\\?\" prefix, which lifts that
// limit.
std::wstring wide_path(std::string_view name);

// The units with every surrogate pair (a character beyond the 16-bit range,
// which no ANSI code page holds) made one "?", so that the conversion gives
// one "?" for it rather than two.
std::wstring one_unit_per_character(const uint16_t* units, size_t count);

// The units in the ANSI code page (one that is not UTF-8), "?" for each
// character it lacks: no best fit, which would show a name as that of
// another file ("Tokyo" for "Tōkyō").
std::string to_code_page(const std::wstring& wide);

// Text in the ANSI code page as units.
std::wstring from_code_page(std::string_view text);

// Whether `name` is a path of its own, not one below a directory: it
// starts with a drive or a separator.
bool is_absolute(std::string_view name);

// `name` in the directory whose path is `directory`: joined to it, unless
// that is empty (the current directory) or the name is absolute already.
std::string in_directory(std::string_view directory, std::string_view name);

// The identity of the open file `handle`, and its size when asked; its
// volume is `volume` where that is known, else asked of the system.
int describe_file(HANDLE handle, const uint64_t* volume, uint64_t* size, FileId& id);
