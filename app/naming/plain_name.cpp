#include "app/naming/plain_name.hpp"

#include <algorithm>
#include <array>

#include "text/ascii.hpp"
#include "text/character_class.hpp"
#include "text/unicode.hpp"

namespace {

// A character of a name: its length in bytes, and its code point, or -1
// for one byte of text that is not UTF-8 (a name from a Latin-1
// directory).
struct Character {
    size_t length;
    int32_t code;
};

Character character_at(std::string_view text, size_t at)
{
    size_t next = at;
    const int32_t code = next_utf8_character(text, next);
    return code < 0 ? Character{1, -1} : Character{next - at, code};
}

bool is_control(int32_t code)
{
    // U+0080 to U+009F are the second set of control characters.
    return code >= 0 && (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F));
}

bool is_mark(Character character)
{
    return character.code >= 0 && is_combining_mark(static_cast<uint32_t>(character.code));
}

bool is_forbidden(Character character, NameRules rules)
{
    const int32_t c = character.code;
    if (is_control(c) || (c >= 0 && is_hidden_format_character(static_cast<uint32_t>(c))))
        return true;
    return c == '/' || (rules == NameRules::windows && c > 0 && c < 0x80 &&
                        std::string_view("\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos);
}

// Each character a name cannot hold as "_".
std::string replace_forbidden(std::string_view text, NameRules rules)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const Character character = character_at(text, at);
        if (is_forbidden(character, rules))
            out += '_';
        else
            out += text.substr(at, character.length);
        at += character.length;
    }
    return out;
}

// Where a cut at `at` (the start of a character) keeps every letter with
// the combining marks that follow it: `at` itself, or, where a mark is
// there, the start of the letter that the marks follow (text/
// character_class.hpp says which characters are marks).
size_t letter_boundary(std::string_view text, size_t at)
{
    if (at == text.size() || !is_mark(character_at(text, at)))
        return at;
    // Marks that follow no letter are cut as letters are.
    size_t letter = at;
    for (size_t i = 0; i < at;) {
        const Character character = character_at(text, i);
        if (!is_mark(character))
            letter = i;
        i += character.length;
    }
    return letter;
}

// The start of the last character of `text`.
size_t last_character(std::string_view text)
{
    size_t at = 0;
    size_t last = 0;
    while (at < text.size()) {
        last = at;
        at += character_at(text, at).length;
    }
    return last;
}

// The stem loses its last letters, each with its marks, until stem and
// extension fit; where the extension alone does not, the whole name is
// cut from its end.
void fit_length(std::string& stem, std::string& extension, size_t (*measure)(std::string_view))
{
    if (measure(extension) >= kLongestName) {
        stem += extension;
        extension.clear();
    }
    // No character is less than one unit long: more than the limit in
    // characters never fits, however long the value (a tag may hold MiBs).
    size_t at = 0;
    for (size_t count = 0; at < stem.size() && count < kLongestName; ++count)
        at += character_at(stem, at).length;
    stem.resize(letter_boundary(stem, at));
    while (!stem.empty() && measure(stem + extension) > kLongestName)
        stem.resize(letter_boundary(stem, last_character(stem)));
}

bool is_device_name(std::string_view name)
{
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = ascii_upper(c);
    static const std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end())
        return true;
    if (!base.starts_with("COM") && !base.starts_with("LPT"))
        return false;
    const std::string_view number = std::string_view(base).substr(3);
    // A digit, or the superscript one, two or three that Windows takes too.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Whether the system would hide the name or take it for a device.
bool needs_prefix(std::string_view name, NameRules rules)
{
    return name.starts_with('.') || (rules == NameRules::windows && is_device_name(name));
}

}  // namespace

std::string plain_file_name(const ExpandedName& name, NameRules rules, size_t (*measure)(std::string_view))
{
    std::string stem = replace_forbidden(std::string_view(name.text).substr(0, name.extension), rules);
    std::string extension = replace_forbidden(std::string_view(name.text).substr(name.extension), rules);
    fit_length(stem, extension, measure);
    if (stem.empty() && extension.empty())
        stem += '_';
    if (needs_prefix(stem + extension, rules)) {
        // Cut again, from the end: the "_" stays, as the extension leaves
        // room for at least one unit.
        stem.insert(0, 1, '_');
        fit_length(stem, extension, measure);
    }
    std::string plain = stem + extension;
    if (rules == NameRules::windows)
        for (size_t i = plain.size(); i > 0 && (plain[i - 1] == '.' || plain[i - 1] == ' '); --i)
            plain[i - 1] = '_';
    return plain;
}
