#pragma once
// Sheet names made from an album's tags (--pattern). A pattern is text in
// which a field in braces stands for a value of the album: "{albumartist} -
// {album}.cue". "{field|text}" gives `text` where the album has no value
// for the field; "{{" and "}}" are braces; anything else stands for itself.
// Patterns and values are UTF-8 here: what the name may hold on the
// system is the plain name's concern (app/naming/plain_name.hpp).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class NameField { album, artist, albumartist, year, genre, disc, folder };
constexpr size_t kNameFields = 7;

// The field's name as a pattern writes it, without braces ("albumartist").
std::string_view field_name(NameField field);

struct PatternPart {
    std::string text;  // the text itself, or a field's fallback
    std::optional<NameField> field;  // none: `text` stands for itself
    bool has_fallback = false;
};

struct NamePattern {
    std::vector<PatternPart> parts;
};

// `text` without the "./" it starts with, as often as it does ("././x",
// ".//x"), `separators` being the system's ("/", or on Windows "/\\"): a
// pattern names a sheet in the album's directory, as "./--help" names the
// sheet "--help", and would otherwise keep the dot and the separator as
// characters of the name ("_._Blue.cue").
std::string_view after_current_directory(std::string_view text, std::string_view separators);

// Reads `text` as a pattern. Returns 0, or -1 with `error` saying what is
// wrong with it ("unknown field {albun}", "unmatched '{'", or "it names no
// file" for an empty one), so that a bad pattern is refused before any
// album is touched.
int parse_name_pattern(std::string_view text, NamePattern& pattern, std::string& error);

// An album's values, by field; none where the album has no value.
using AlbumFields = std::array<std::optional<std::string_view>, kNameFields>;

// A pattern made into a name for one album.
struct ExpandedName {
    std::string text;
    // Where the extension that the pattern's own text ends with starts (the
    // last dot of its last part, when that is text): a name cut to length
    // keeps it. The text's size where there is none.
    size_t extension = 0;
};

// Fills in the album's values, the text before the extension kept to its
// first `limit` bytes. Returns the first field that has neither a value
// nor a fallback, or none once `name` is complete.
std::optional<NameField> expand_name_pattern(const NamePattern& pattern, const AlbumFields& fields, size_t limit,
                                             ExpandedName& name);
