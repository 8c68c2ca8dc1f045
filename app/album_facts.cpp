/*
 * Works out what an album's tracks agree on. The genre, date, comment, catalog and ReplayGain
 * texts each come from common_value, which needs every track to hold the same non-empty text. The
 * album artist is looser: only the files that name one must agree. Disc number and total are
 * settled together by agree_on_disc, and each is cleared on its own where the tracks differ.
 */
#include "app/album_facts.hpp"

#include <cstring>

#include "app/disc_set.hpp"
#include "app/sheet_lines.hpp"

namespace {

// The value every track has, alike, or null. A track without one (null or
// empty) differs from the first, which has one.
template <typename ValueOf>
const char* common_value(const std::vector<const TrackEntry*>& tracks, ValueOf value_of)
{
    // The first track sets the value the rest must match; an empty list, or a first track without
    // text, yields null.
    const char* first = tracks.empty() ? nullptr : value_of(*tracks.front());
    if (!has_text(first))
        return nullptr;
    for (const TrackEntry* entry : tracks)
        if (!same_text(value_of(*entry), first))
            return nullptr;
    return first;
}

// The album artist that every file naming one agrees on, or null.
const char* agreed_album_artist(const std::vector<const TrackEntry*>& tracks)
{
    const char* agreed = nullptr;
    for (const TrackEntry* entry : tracks) {
        // "AlbumArtist" is read only where "Album Artist" is absent; an empty "Album Artist" does
        // not fall back to it.
        const char* value = find_tag_value(entry->tags, "Album Artist");
        if (value == nullptr)
            value = find_tag_value(entry->tags, "AlbumArtist");
        // Files naming no artist are skipped, unlike in common_value, so a single file naming one
        // is enough.
        if (!has_text(value))
            continue;
        if (agreed != nullptr && !same_text(agreed, value))
            return nullptr;
        agreed = value;
    }
    return agreed;
}

const char* catalog_of(const TrackEntry& entry)
{
    const TagSet& tags = entry.tags;
    const char* value = find_tag_value(tags, "EAN/UPC");
    if (value == nullptr)
        value = find_tag_value(tags, "Barcode");
    // Only exactly 13 ASCII digits count; a 12-digit value gives null here, so common_value then
    // gives no catalog for the album.
    if (value == nullptr || std::strlen(value) != 13 || std::strspn(value, "0123456789") != 13)
        return nullptr;
    return value;
}

void agree_on_disc(const std::vector<const TrackEntry*>& tracks, AlbumFacts& facts)
{
    DiscNumber first;
    if (tracks.empty() || !read_disc_number(tracks.front()->tags, first))
        return;
    bool numbers_agree = true;
    // A total agrees only if the first file gives one: "2/3" on every file yields disc 2 of 3,
    // while "2/3" and "2/4" yield disc 2 and total 0.
    bool totals_agree = first.total != 0;
    for (const TrackEntry* entry : tracks) {
        DiscNumber disc;
        // One file with no readable `Disc` tag leaves both fields at their earlier values.
        if (!read_disc_number(entry->tags, disc))
            return;
        numbers_agree = numbers_agree && disc.number == first.number;
        totals_agree = totals_agree && disc.total == first.total;
    }
    facts.disc_number = numbers_agree ? first.number : 0;
    facts.total_discs = totals_agree ? first.total : 0;
}

}  // namespace

void gather_album_facts(const std::vector<const TrackEntry*>& tracks, AlbumFacts& facts)
{
    facts.album_artist = agreed_album_artist(tracks);
    for (SharedText* text : {&facts.genre, &facts.date, &facts.comment}) {
        const char* TagSet::*field = text->field;
        // The member pointer picks the TagSet field each SharedText was made with.
        text->shared = common_value(tracks, [field](const TrackEntry& entry) { return entry.tags.*field; });
    }
    agree_on_disc(tracks, facts);
    facts.catalog = common_value(tracks, catalog_of);
    facts.album_gain = common_value(tracks, [](const TrackEntry& entry) { return entry.gain.album_gain.text; });
    facts.album_peak = common_value(tracks, [](const TrackEntry& entry) { return entry.gain.album_peak.text; });
}
