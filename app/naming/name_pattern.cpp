/*
 * Turns a sheet-name pattern into parts and expands it with an album's field values.
 * parse_name_pattern splits the text into literal and field parts, calling read_field for each
 * "{name}" or "{name|fallback}". field_named maps a name to its NameField by its place in
 * kFieldNames. expand_name_pattern joins the parts in order, cutting them to a byte limit, and
 * keeps the last literal's extension apart. after_current_directory strips leading "./" from a
 * path.
 */
#include "app/naming/name_pattern.hpp"

namespace {

// The order follows NameField: a field's value is its index here, and both field_named and
// field_name rely on that.
constexpr std::array<std::string_view, kNameFields> kFieldNames = {"album", "artist", "albumartist", "year",
                                                                    "genre", "disc",   "folder"};

std::optional<NameField> field_named(std::string_view name)
{
    for (size_t i = 0; i < kNameFields; ++i)
        if (kFieldNames[i] == name)
            return static_cast<NameField>(i);
    return std::nullopt;
}

// Reads the field that starts after the "{" at `at`, up to its "}".
int read_field(std::string_view text, size_t& at, PatternPart& part, std::string& error)
{
    // A '{' found before any '}' means a brace opened inside the field; if a '|' comes before it,
    // that brace sits in a fallback.
    const size_t close = text.find_first_of("{}", at + 1);
    if (close == std::string_view::npos || text[close] == '{') {
        const size_t bar = text.find('|', at + 1);
        const bool in_fallback = close != std::string_view::npos && bar < close;
        error = in_fallback ? "a fallback holds no brace" : "unmatched '{'";
        return -1;
    }
    const std::string_view inside = text.substr(at + 1, close - at - 1);
    // Without a '|', bar is npos and the whole inside is the name; "{disc|1}" gives the name
    // "disc" and the fallback "1".
    const size_t bar = inside.find('|');
    const std::string_view name = inside.substr(0, bar);
    part.field = field_named(name);
    if (!part.field) {
        error = "unknown field {" + std::string(name) + "}";
        return -1;
    }
    if (bar != std::string_view::npos) {
        part.text = inside.substr(bar + 1);
        part.has_fallback = true;
        if (part.text.find('|') != std::string::npos) {
            error = "a fallback holds no '|'";
            return -1;
        }
    }
    at = close + 1;
    return 0;
}

}  // namespace

std::string_view field_name(NameField field)
{
    return kFieldNames[static_cast<size_t>(field)];
}

std::string_view after_current_directory(std::string_view text, std::string_view separators)
{
    // Drops each leading "." that is followed by a separator, along with the whole run of
    // separators: ".//a/./b" gives "a/./b", while a lone "." or ".." stays as it is.
    while (text.size() > 1 && text[0] == '.' && separators.find(text[1]) != std::string_view::npos) {
        text.remove_prefix(1);
        while (!text.empty() && separators.find(text[0]) != std::string_view::npos)
            text.remove_prefix(1);
    }
    return text;
}

int parse_name_pattern(std::string_view text, NamePattern& pattern, std::string& error)
{
    pattern.parts.clear();
    if (text.empty()) {
        // An empty shell variable, most likely: it would make a sheet "_".
        error = "it names no file";
        return -1;
    }
    std::string literal;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const bool brace = c == '{' || c == '}';
        // A doubled brace stands for one literal brace, so "a{{b" gives the literal "a{b"; a lone
        // '}' is an error, and a lone '{' opens a field.
        if (!brace || (at + 1 < text.size() && text[at + 1] == c)) {
            literal += c;
            at += brace ? 2 : 1;
            continue;
        }
        if (c == '}') {
            error = "unmatched '}'";
            return -1;
        }
        // Literal text gathered so far becomes its own part, ahead of the field.
        if (!literal.empty())
            pattern.parts.push_back({std::move(literal), std::nullopt, false});
        literal.clear();
        PatternPart part;
        if (read_field(text, at, part, error) != 0)
            return -1;
        pattern.parts.push_back(std::move(part));
    }
    if (!literal.empty())
        pattern.parts.push_back({std::move(literal), std::nullopt, false});
    return 0;
}

std::optional<NameField> expand_name_pattern(const NamePattern& pattern, const AlbumFields& fields, size_t limit,
                                             ExpandedName& name)
{
    name.text.clear();
    // The text before the extension is kept to `limit` bytes: a name is
    // cut to far less, and a value of MiBs, repeated by a long pattern,
    // would otherwise take GiBs.
    const auto append = [&](std::string_view piece) {
        // With a limit of 5, appending "abcdefg" keeps "abcde", and every later piece adds
        // nothing.
        if (name.text.size() < limit)
            name.text += piece.substr(0, limit - name.text.size());
    };
    std::string_view extension;
    for (size_t i = 0; i < pattern.parts.size(); ++i) {
        const PatternPart& part = pattern.parts[i];
        if (!part.field) {
            std::string_view text = part.text;
            // Only a last part that is literal gives an extension, taken from its last '.';
            // "{album}.cue" keeps ".cue" outside the limit.
            if (i + 1 == pattern.parts.size() && text.rfind('.') != std::string_view::npos) {
                extension = text.substr(text.rfind('.'));
                text.remove_suffix(extension.size());
            }
            append(text);
            continue;
        }
        // A missing or empty value takes the fallback if the field has one; otherwise expansion
        // stops, the partly built name is left as is, and the field is returned.
        const std::optional<std::string_view>& value = fields[static_cast<size_t>(*part.field)];
        if (value && !value->empty())
            append(*value);
        else if (part.has_fallback)
            append(part.text);
        else
            return part.field;
    }
    // Holds the byte offset where the extension begins, or the text's full length when there is
    // none.
    name.extension = name.text.size();
    name.text += extension;
    return std::nullopt;
}
