// Fuzzes sheet-name patterns: the pattern (up to the first NUL) is read,
// and where it is one, made into a name from the values that follow it
// (NUL-separated, an empty one for none), then into a plain name by both
// systems' rules. A pattern is refused with a reason or read, and text
// without braces stands for itself; a plain name
// is never empty, never too long, never hidden, holds no separator,
// control character or hidden format character (nor, on Windows, a
// character it forbids or a trailing dot or space), and is its own plain
// name.
#include <string>
#include <string_view>

#include "app/naming/name_pattern.hpp"
#include "app/naming/plain_name.hpp"
#include "fuzz_support.hpp"
#include "text/character_class.hpp"
#include "text/unicode.hpp"

namespace {

size_t bytes(std::string_view text)
{
    return text.size();
}

void check_plain(const std::string& name, NameRules rules)
{
    fuzz_check(!name.empty() && name.size() <= kLongestName && name[0] != '.');
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        fuzz_check(c != '/' && byte >= 0x20 && byte != 0x7F);
        if (rules == NameRules::windows)
            fuzz_check(std::string_view("\\:*?\"<>|").find(c) == std::string_view::npos);
    }
    for (size_t at = 0; at < name.size();) {
        const int32_t character = next_utf8_character(name, at);
        if (character < 0)
            ++at;
        else
            fuzz_check(!is_hidden_format_character(static_cast<uint32_t>(character)));
    }
    if (rules == NameRules::windows)
        fuzz_check(name.back() != '.' && name.back() != ' ');
    fuzz_check(plain_file_name(ExpandedName{name, name.size()}, rules, bytes) == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\0');
    NamePattern pattern;
    std::string error;
    if (parse_name_pattern(input.substr(0, end), pattern, error) != 0) {
        fuzz_check(!error.empty());
        return 0;
    }
    AlbumFields fields;
    std::string_view rest = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    for (size_t i = 0; i < kNameFields && !rest.empty(); ++i) {
        const size_t cut = rest.find('\0');
        if (cut != 0)
            fields[i] = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    ExpandedName name;
    if (expand_name_pattern(pattern, fields, kNameTextLimit, name))
        return 0;
    fuzz_check(name.extension <= name.text.size());
    // Text without braces stands for itself.
    const std::string_view text = input.substr(0, end);
    if (text.find_first_of("{}") == std::string_view::npos && text.size() <= kNameTextLimit)
        fuzz_check(name.text == text);
    for (const NameRules rules : {NameRules::posix, NameRules::windows})
        check_plain(plain_file_name(name, rules, bytes), rules);
    return 0;
}
