/*
 * Maps an ID3v1 genre byte to its name by indexing a fixed table of 148 names and copying the
 * chosen name into the caller's buffer. Any number outside the table gives the empty text and a
 * result of 1, so a caller can add the output as a text item without checking first.
 */
#include "tags/id3_genres.hpp"

#include <cstring>

namespace {

// ID3v1 genre numbers 0 to 147: the original list and its common extension.
constexpr const char* kGenreNames[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk/Rock", "National Folk", "Swing", "Fast-Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club House", "Hardcore", "Terror", "Indie",
    "BritPop", "NegerPunk", "Polsk Punk", "Beat", "Christian Gangsta", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary C", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "SynthPop",
};

// The count comes from the array itself, and the static_assert fails the build if a name is added
// or dropped, keeping numbers 0 to 147 aligned with their names.
constexpr int kGenreCount = static_cast<int>(sizeof kGenreNames / sizeof kGenreNames[0]);
static_assert(kGenreCount == 148);

}  // namespace

int id3_genre_name(char* destination, int number)
{
    // read_id3v1_tag passes a whole byte, so 148 to 255 are expected here; 255, for example,
    // writes "" and returns 1.
    if (number < 0 || number >= kGenreCount) {
        destination[0] = '\0';
        return 1;
    }
    // The longest names ("Instrumental Rock", "Techno-Industrial") take 17 bytes, well inside
    // kGenreNameCapacity.
    std::strcpy(destination, kGenreNames[number]);
    return 0;
}
