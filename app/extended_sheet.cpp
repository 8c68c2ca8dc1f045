#include "app/extended_sheet.hpp"

#include <cstring>

#include "app/disc_set.hpp"
#include "app/sheet_lines.hpp"

namespace {

bool same_text(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The value every track has, alike, or null.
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
    append_line(out, (before + (bare ? "" : "\"")).c_str(), value, bare ? "\n" : "\"\n", Text::value);
}

void append_shared(SheetText& out, const char* indent, const char* name, const SharedText& shared,
                   const TagSet* tags)
{
    // The disc's line where every track shares the value, else each track's.
    const char* value = tags == nullptr ? shared.disc : (shared.disc == nullptr ? tags->*shared.field : nullptr);
    if (has_text(value))
        append_rem(out, indent, name, value);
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
    append_shared(out, "", "GENRE", sheet.genre, nullptr);
    append_shared(out, "", "DATE", sheet.date, nullptr);
    append_shared(out, "", "COMMENT", sheet.comment, nullptr);
    if (sheet.disc_number != 0)
        out.lines += "REM DISCNUMBER " + std::to_string(sheet.disc_number) + "\n";
    if (sheet.total_discs != 0)
        out.lines += "REM TOTALDISCS " + std::to_string(sheet.total_discs) + "\n";
    if (sheet.catalog != nullptr)
        out.lines += std::string("CATALOG ") + sheet.catalog + "\n";
}

void append_track_lines(SheetText& out, const ExtendedSheet& sheet, const TagSet& tags)
{
    append_shared(out, "    ", "GENRE", sheet.genre, &tags);
    append_shared(out, "    ", "DATE", sheet.date, &tags);
    append_shared(out, "    ", "COMMENT", sheet.comment, &tags);
    const char* composer = find_tag_value(tags, "Composer");
    if (has_text(composer))
        append_line(out, "    SONGWRITER \"", composer, "\"\n", Text::value);
    const char* isrc = find_tag_value(tags, "ISRC");
    if (isrc != nullptr && is_isrc(isrc))
        out.lines += std::string("    ISRC ") + isrc + "\n";
}
