#include "app/tag_keys.hpp"

#include <string_view>

#include "text/ascii.hpp"

namespace {

enum class ReadBy {
    every_sheet,
    extended,  // --extended and --pattern (app/album_facts, app/extended_sheet)
};

struct ReadKey {
    std::string_view key;  // matched without regard to ASCII letter case
    ReadBy by;
};

// Every key that anything reads; a key read by a new line or field is
// added here, or its items never reach the sheet.
constexpr ReadKey kReadKeys[] = {
    {"Title", ReadBy::every_sheet},
    {"Artist", ReadBy::every_sheet},
    {"Album", ReadBy::every_sheet},
    {"Track", ReadBy::every_sheet},
    {"Album Artist", ReadBy::extended},
    {"AlbumArtist", ReadBy::extended},
    {"Genre", ReadBy::extended},
    {"Year", ReadBy::extended},
    {"Comment", ReadBy::extended},
    {"Disc", ReadBy::extended},
    {"Composer", ReadBy::extended},
    {"ISRC", ReadBy::extended},
    {"EAN/UPC", ReadBy::extended},
    {"Barcode", ReadBy::extended},
    {"REPLAYGAIN_TRACK_GAIN", ReadBy::extended},
    {"REPLAYGAIN_TRACK_PEAK", ReadBy::extended},
    {"REPLAYGAIN_ALBUM_GAIN", ReadBy::extended},
    {"REPLAYGAIN_ALBUM_PEAK", ReadBy::extended},
};

bool read_by(std::string_view key, bool extended)
{
    for (const ReadKey& read : kReadKeys)
        if ((extended || read.by == ReadBy::every_sheet) && equal_ignoring_ascii_case(read.key, key))
            return true;
    return false;
}

bool read_by_every_sheet(std::string_view key)
{
    return read_by(key, false);
}

bool read_by_extended(std::string_view key)
{
    return read_by(key, true);
}

}  // namespace

KeyFilter keys_read(bool extended)
{
    return extended ? read_by_extended : read_by_every_sheet;
}
