#include "app/plain_name.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "text/unicode.hpp"

namespace {

// The length of the character at `at`: a well-formed UTF-8 sequence, or
// one byte of text that is not UTF-8.
size_t character_length(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > 1 && at + length <= text.size() && is_well_formed_utf8(text.substr(at, length)))
        return length;
    return 1;
}

bool is_control(std::string_view character)
{
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        return first < 0x20 || first == 0x7F;
    // U+0080 to U+009F, the second set of control characters.
    return character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

bool is_forbidden(std::string_view character, NameRules rules)
{
    if (is_control(character))
        return true;
    if (character.size() != 1)
        return false;
    const char c = character[0];
    return c == '/' || (rules == NameRules::windows && std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos);
}

// Each character a name cannot hold as "_".
std::string replace_forbidden(std::string_view text, NameRules rules)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = character_length(text, at);
        const std::string_view character = text.substr(at, length);
        if (is_forbidden(character, rules))
            out += '_';
        else
            out += character;
        at += length;
    }
    return out;
}

// The start of the last character of `text`.
size_t last_character(std::string_view text)
{
    size_t at = 0;
    size_t last = 0;
    while (at < text.size()) {
        last = at;
        at += character_length(text, at);
    }
    return last;
}

// The stem loses its last characters until stem and extension fit; where
// the extension alone does not, the whole name is cut from its end.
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
        at += character_length(stem, at);
    stem.resize(at);
    while (!stem.empty() && measure(stem + extension) > kLongestName)
        stem.resize(last_character(stem));
}

bool is_device_name(std::string_view name)
{
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
