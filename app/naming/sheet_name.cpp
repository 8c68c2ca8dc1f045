/*
 * Makes the name that a --pattern gives one album's sheet. gather_fields reads the album's values
 * into two places: FieldValues owns the text that is made here (the disc number, the folder's
 * name, the album facts), and AlbumFields holds views of that text and of the track list's
 * strings. The fields are only good while the FieldValues in name_sheet lives, so the pattern is
 * expanded inside that call. name_sheet then cuts and cleans the expansion into a plain file name
 * by the system's rules, or prints the first field that has no value and returns -1.
 */
#include "app/naming/sheet_name.hpp"

#include <vector>

#include "app/album_facts.hpp"
#include "app/messages.hpp"
#include "app/naming/plain_name.hpp"
#include "app/track_order.hpp"

namespace {

// The last name in a full path; empty for a root ("/", "C:\").
std::string_view last_name(std::string_view path)
{
    // Trailing separators are dropped first, so "/music/Blue/" gives "Blue" and not an empty name.
    while (!path.empty() && (path.back() == kPathSeparator || path.back() == '/'))
        path.remove_suffix(1);
    const size_t cut = path.find_last_of(kWindowsNames ? "\\/" : "/");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // A name that ends in ':' is a drive, so a root: "C:\" loses its "\", leaves "C:" with no
    // separator, and gives an empty name.
    return name.ends_with(':') ? std::string_view() : name;
}

// What each field stands for in the album, kept for as long as the
// fields borrow it.
struct FieldValues {
    AlbumFacts facts;
    std::string disc;
    std::string folder;
};

// Only null means no value: an empty string still counts as a value, so a fallback is not used for
// it.
std::optional<std::string_view> value_of(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string_view(text);
}

void gather_fields(const TrackList& list, const Album& album, FieldValues& values, AlbumFields& fields)
{
    std::vector<const TrackEntry*> entries;
    for (const TrackEntry& entry : list.entries)
        entries.push_back(&entry);
    // What every file agrees on, as an extended sheet tells it.
    gather_album_facts(entries, values.facts);
    const char* artist = album_performer(list);
    const AlbumFacts& facts = values.facts;
    fields[static_cast<size_t>(NameField::album)] = value_of(album_title(list));
    fields[static_cast<size_t>(NameField::artist)] = value_of(artist);
    // Where the files agree on no album artist, the album's performer stands in for it.
    fields[static_cast<size_t>(NameField::albumartist)] =
        value_of(facts.album_artist != nullptr ? facts.album_artist : artist);
    fields[static_cast<size_t>(NameField::year)] = value_of(facts.date.shared);
    fields[static_cast<size_t>(NameField::genre)] = value_of(facts.genre.shared);
    // A disc number of 0 counts as none, so the disc field stays empty and a pattern needs a
    // fallback for it.
    if (facts.disc_number != 0) {
        values.disc = std::to_string(facts.disc_number);
        fields[static_cast<size_t>(NameField::disc)] = values.disc;
    }
    // An empty album path is the current directory, so {folder} still names the directory that the
    // run works in.
    const std::string path = album.path.empty() ? current_directory() : std::string(album.path);
    values.folder = text_from_name(last_name(path));
    fields[static_cast<size_t>(NameField::folder)] = values.folder;
}

}  // namespace

int name_sheet(const SheetName& sheet, const TrackList& list, const Album& album, std::string& name)
{
    FieldValues values;
    AlbumFields fields;
    gather_fields(list, album, values, fields);
    ExpandedName expanded;
    // kNameTextLimit keeps only as much of the text before the extension as any plain name can
    // use, so a tag of many MiB is not copied whole.
    const std::optional<NameField> missing = expand_name_pattern(*sheet.pattern, fields, kNameTextLimit, expanded);
    if (missing) {
        print_message(album.messages, "No value for {%s} in the pattern '%s'\n",
                      std::string(field_name(*missing)).c_str(), shown_name(sheet.text).c_str());
        return -1;
    }
    const NameRules rules = kWindowsNames ? NameRules::windows : NameRules::posix;
    name = name_from_text(plain_file_name(expanded, rules, name_length));
    return 0;
}
