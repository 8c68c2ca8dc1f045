#pragma once
// A name made from tag values, made a plain file name in the album's
// directory: one that neither reaches another directory nor hides, names
// no device, and that the system takes as it stands. Each rule, and why:
// - a path separator would put the sheet in another directory, and a
//   control character makes a name that messages and shells mangle: each
//   becomes "_", and so, on Windows, does each of \ / : * ? " < > |, which
//   its names cannot hold;
// - an empty name becomes "_";
// - a leading dot would hide the sheet (and "." and ".." name no file): such
//   a name gets a leading "_" (".cue" becomes "_.cue");
// - a name longer than the system takes (255 bytes, or 255 UTF-16 units on
//   Windows) loses characters before its extension, never part of one;
//   the extension is the pattern's own (".cue" in "{album}.cue");
// - Windows drops a trailing dot or space from a name, so that the sheet
//   would get another name than the one shown: each becomes "_";
// - on Windows CON, PRN, AUX, NUL, COM0-9, LPT0-9 (with or without an
//   extension) name devices, not files: such a name gets a leading "_".
#include <cstddef>
#include <string>
#include <string_view>

#include "app/naming/name_pattern.hpp"

enum class NameRules { posix, windows };

// The longest name a directory takes, in the units `measure` counts.
constexpr size_t kLongestName = 255;
// Enough of a name's text before its extension to make any plain name
// from: no character is more than four bytes, nor less than one unit.
constexpr size_t kNameTextLimit = 4 * kLongestName;

// `name` (UTF-8) as a plain file name by `rules`, `measure` giving a
// name's length as the system counts it.
std::string plain_file_name(const ExpandedName& name, NameRules rules, size_t (*measure)(std::string_view));
