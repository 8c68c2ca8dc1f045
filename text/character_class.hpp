#pragma once
// Which characters a name must not hold as they are, and which belong to
// the letter before them, by their Unicode code points.
#include <cstdint>

// Whether the character is an invisible format character that changes
// how the text around it is shown: the bidirectional controls (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which reorder what
// a terminal or file manager shows ("Blue", U+202E, "cpm.cue" shows as
// "Blueeuc.mpc"), and the zero-width characters (U+200B to U+200D, U+2060,
// U+FEFF), which make two names that look alike differ.
bool is_hidden_format_character(uint32_t character);

// Whether the character is a combining mark, one that is shown on or
// beside the letter before it: the general categories Mn, Mc and Me of
// Unicode 14.0, every script's accents, vowel signs and enclosing marks
// (U+0301 in "e" U+0301, "é"), and the variation selectors.
bool is_combining_mark(uint32_t character);
