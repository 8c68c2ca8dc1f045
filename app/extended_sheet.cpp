#include "app/extended_sheet.hpp"

#include <cstring>

#include "app/disc_set.hpp"
#include "app/sheet_lines.hpp"

namespace {

// The value every track has, alike, or null. A track without one (null or
// empty) differs from the first, which has one.
template <typename ValueOf>
const char* common_value(const std::vector<const TrackEntry*>& order, ValueOf value_of)
{
    const char* first = order.empty() ? nullptr : value_of(order.front()->tags);
    if (!has_text(first))
        return nullptr;
    for (const TrackEntry* entry : order)
        if (!same_text(value_of(entry->tags), first))
            return nullptr;
    return first;
}

// The album artist that every file naming one agrees on, or null.
const char* agreed_album_artist(const std::vector<const TrackEntry*>& order)
{
    const char* agreed = nullptr;
    for (const TrackEntry* entry : order) {
        const char* value = find_tag_value(entry->tags, "Album Artist");
        if (value == nullptr)
            value = find_tag_value(entry->tags, "AlbumArtist");
        if (!has_text(value))
            continue;
        if (agreed != nullptr && !same_text(agreed, value))
            return nullptr;
        agreed = value;
    }
    return agreed;
}

const char* catalog_of(const TagSet& tags)
{
    const char* value = find_tag_value(tags, "EAN/UPC");
    if (value == nullptr)
        value = find_tag_value(tags, "Barcode");
    if (value == nullptr || std::strlen(value) != 13 || std::strspn(value, "0123456789") != 13)
        return nullptr;
    return value;
}

// The standard form: country (two letters), registrant (three letters or
// digits), year (two digits) and designation (five digits).
bool is_isrc(const char* text)
{
    if (std::strlen(text) != 12)
        return false;
    for (size_t i = 0; i < 12; ++i) {
        const char c = text[i];
        const bool letter = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        if (i < 2 ? !letter : i < 5 ? !(letter || digit) : !digit)
            return false;
    }
    return true;
}

void describe_discs(const std::vector<const TrackEntry*>& order, ExtendedSheet& sheet)
{
    DiscNumber first;
    if (order.empty() || !read_disc_number(order.front()->tags, first))
        return;
    bool numbers_agree = true;
    bool totals_agree = first.total != 0;
    for (const TrackEntry* entry : order) {
        DiscNumber disc;
        if (!read_disc_number(entry->tags, disc))
            return;
        numbers_agree = numbers_agree && disc.number == first.number;
        totals_agree = totals_agree && disc.total == first.total;
    }
    sheet.disc_number = numbers_agree ? first.number : 0;
    sheet.total_discs = totals_agree ? first.total : 0;
}

void append_rem(SheetText& out, const char* indent, const char* name, const char* value)
{
    std::string before = std::string(indent) + "REM " + name + " ";
    // A date is a word; one that is not goes in quotes, as other texts do.
    const bool bare = std::strcmp(name, "DATE") == 0 && is_one_word(out, value);
    append_line(out, (before + (bare ? "" : "\"")).c_str(), value, bare ? "\n" : "\"\n", Quoted::value);
}

// The disc's line, where every track shares the value.
void append_shared_on_disc(SheetText& out, const char* name, const SharedText& shared)
{
    if (has_text(shared.disc))
        append_rem(out, "", name, shared.disc);
}

// The track's own line, where the tracks do not share the value.
void append_shared_on_track(SheetText& out, const char* name, const SharedText& shared, const TagSet& tags)
{
    const char* value = tags.*shared.field;
    if (shared.disc == nullptr && has_text(value))
        append_rem(out, "    ", name, value);
}

}  // namespace

void describe_extended(const std::vector<const TrackEntry*>& order, unsigned set_discs, ExtendedSheet& sheet)
{
    sheet.album_artist = agreed_album_artist(order);
    for (SharedText* shared : {&sheet.genre, &sheet.date, &sheet.comment}) {
        const char* TagSet::*field = shared->field;
        shared->disc = common_value(order, [field](const TagSet& tags) { return tags.*field; });
    }
    if (set_discs != 0)
        sheet.total_discs = set_discs;
    else
        describe_discs(order, sheet);
    sheet.catalog = common_value(order, catalog_of);
}

void append_disc_lines(SheetText& out, const ExtendedSheet& sheet)
{
    append_shared_on_disc(out, "GENRE", sheet.genre);
    append_shared_on_disc(out, "DATE", sheet.date);
    append_shared_on_disc(out, "COMMENT", sheet.comment);
    if (sheet.disc_number != 0)
        out.lines += "REM DISCNUMBER " + std::to_string(sheet.disc_number) + "\n";
    if (sheet.total_discs != 0)
        out.lines += "REM TOTALDISCS " + std::to_string(sheet.total_discs) + "\n";
    if (sheet.catalog != nullptr)
        out.lines += std::string("CATALOG ") + sheet.catalog + "\n";
}

void append_track_lines(SheetText& out, const ExtendedSheet& sheet, const TagSet& tags)
{
    append_shared_on_track(out, "GENRE", sheet.genre, tags);
    append_shared_on_track(out, "DATE", sheet.date, tags);
    append_shared_on_track(out, "COMMENT", sheet.comment, tags);
    const char* composer = find_tag_value(tags, "Composer");
    if (has_text(composer))
        append_line(out, "    SONGWRITER \"", composer, "\"\n", Quoted::value);
    const char* isrc = find_tag_value(tags, "ISRC");
    if (isrc != nullptr && is_isrc(isrc))
        out.lines += std::string("    ISRC ") + isrc + "\n";
}
