#include "app/extended_sheet.hpp"

#include <cstring>
#include <string>

namespace {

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

void append_rem(SheetText& out, const char* indent, const char* name, const char* value)
{
    std::string before = std::string(indent) + "REM " + name + " ";
    // A date is a word; one that is not goes in quotes, as other texts do.
    const bool bare = std::strcmp(name, "DATE") == 0 && is_one_word(out, value);
    append_line(out, (before + (bare ? "" : "\"")).c_str(), value, bare ? "\n" : "\"\n", Quoted::value);
}

// The album's line, where every track shares the value.
void append_album_text(SheetText& out, const char* name, const SharedText& text)
{
    if (has_text(text.shared))
        append_rem(out, "", name, text.shared);
}

// The track's own line, where the tracks do not share the value.
void append_track_text(SheetText& out, const char* name, const SharedText& text, const TagSet& tags)
{
    const char* value = tags.*text.field;
    if (text.shared == nullptr && has_text(value))
        append_rem(out, "    ", name, value);
}

// The lines players read ReplayGain from, as foobar2000 writes them; a
// gain keeps its sign, "+" included ("+1.50 dB").
void append_gain(SheetText& out, const char* indent, const char* scope, const char* gain, const char* peak)
{
    if (has_text(gain))
        out.lines += std::string(indent) + "REM REPLAYGAIN_" + scope + "_GAIN " + gain + " dB\n";
    if (has_text(peak))
        out.lines += std::string(indent) + "REM REPLAYGAIN_" + scope + "_PEAK " + peak + "\n";
}

}  // namespace

void append_album_lines(SheetText& out, const AlbumFacts& album, unsigned set_discs)
{
    append_album_text(out, "GENRE", album.genre);
    append_album_text(out, "DATE", album.date);
    append_album_text(out, "COMMENT", album.comment);
    // A sheet of a whole set is no one disc of it.
    if (set_discs == 0 && album.disc_number != 0)
        out.lines += "REM DISCNUMBER " + std::to_string(album.disc_number) + "\n";
    const unsigned total_discs = set_discs != 0 ? set_discs : album.total_discs;
    if (total_discs != 0)
        out.lines += "REM TOTALDISCS " + std::to_string(total_discs) + "\n";
    append_gain(out, "", "ALBUM", album.album_gain, album.album_peak);
    if (album.catalog != nullptr)
        out.lines += std::string("CATALOG ") + album.catalog + "\n";
}

void append_track_lines(SheetText& out, const AlbumFacts& album, const TrackEntry& track)
{
    const TagSet& tags = track.tags;
    append_track_text(out, "GENRE", album.genre, tags);
    append_track_text(out, "DATE", album.date, tags);
    append_track_text(out, "COMMENT", album.comment, tags);
    const char* composer = find_tag_value(tags, "Composer");
    if (has_text(composer))
        append_line(out, "    SONGWRITER \"", composer, "\"\n", Quoted::value);
    const char* isrc = find_tag_value(tags, "ISRC");
    if (isrc != nullptr && is_isrc(isrc))
        out.lines += std::string("    ISRC ") + isrc + "\n";
    append_gain(out, "    ", "TRACK", track.gain.track_gain.text, track.gain.track_peak.text);
}
