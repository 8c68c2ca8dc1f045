/*
 * Builds a fuzz album in the current directory from fuzz input and records in a FuzzAlbum what a
 * correct run should find. build_album reads a settings byte, then writes up to eight entries
 * whose hidden dot, directory kind and suffix come from a shape byte. file_bytes gives each file
 * raw bytes, an ID3v1 block or an APE tag. It then works out which files are collected (the .mpc
 * ones, else the .mp+ ones), whether they number as tracks 1 to n, and which sheet name to use.
 * clear_directory empties one level of a directory between runs.
 */
#include "album_builder.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <strings.h>
#include <vector>

#include "tags/tag_bytes.hpp"

namespace {

// Picked by shape / 16 % 6. ".MPC" and ".Mp+" exercise case-blind matching, while ".cue" and
// ".mpc.bak" never count as tracks.
constexpr const char* kSuffixes[] = {".mpc", ".MPC", ".mp+", ".Mp+", ".cue", ".mpc.bak"};

struct Entry {
    std::string name;
    bool hidden = false;
    bool directory = false;
    bool collected = false;
    bool numbered = false;  // sound tags, track number = its place + 1
};

// The length test comes first so the tail pointer never points before the name's start.
bool ends_with_ignoring_case(const std::string& name, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

// Dropping '/' and NUL keeps the text a single path component that c_str holds whole; the result
// is cut to 40 bytes.
std::string safe_name(std::string text)
{
    std::string name;
    for (char c : text)
        if (c != '/' && c != '\0')
            name += c;
    return name.substr(0, 40);
}

// A track text that is usually the entry's own number, so albums can pass.
std::string track_text(FuzzInput& input, size_t index, bool& numbered)
{
    const uint8_t choice = input.byte();
    // Choice bytes 0 to 199 give the entry's own number, so most tracks are sound.
    numbered = choice < 200;
    if (numbered)
        return std::to_string(index + 1);
    return input.text();
}

// Whether the bytes end in what a reader takes for an APE footer.
bool ends_in_ape_footer(const fixture::Bytes& bytes)
{
    // Only the 8-byte preamble at the start of the last 32 bytes is checked.
    return bytes.size() >= 32 && std::memcmp(bytes.data() + bytes.size() - 32, "APETAGEX", 8) == 0;
}

// The bytes of a file; `numbered` tells whether its tags are sound and say
// that it is track `index` + 1, and nothing that could reorder it.
fixture::Bytes file_bytes(FuzzInput& input, size_t index, bool& numbered)
{
    const uint8_t kind = input.byte();
    fixture::Bytes bytes = input.chunk();
    numbered = false;
    // kind % 4 selects the form: 0 gives raw bytes, 3 appends ID3v1, 1 gives an APE tag of version
    // 2000 and 2 one of version 1000.
    if (kind % 4 == 0)
        return bytes;
    if (kind % 4 == 3) {
        fixture::Id3v1 tag{input.text(), input.text(), input.text(), "", "", {}, input.byte()};
        const uint8_t track = input.byte();
        tag.track = track < 200 ? static_cast<uint8_t>(index + 1) : track;
        // A raw chunk that already ends like an APE footer may carry its own tag ahead of the
        // ID3v1 block, so such a file is not counted as numbered.
        numbered = track < 200 && !ends_in_ape_footer(bytes);
        const fixture::Bytes block = fixture::id3v1_block(tag);
        bytes.insert(bytes.end(), block.begin(), block.end());
        return bytes;
    }
    fixture::ApeTag tag;
    tag.version = kind % 4 == 1 ? 2000 : 1000;
    // Some files are numbered as a set of two discs in one folder would be.
    const bool on_discs = (kind & 4) != 0;
    tag.items.push_back(
        {"Track", on_discs ? std::to_string(index / 2 + 1) : track_text(input, index, numbered), 0, {}, true});
    if (on_discs)
        tag.items.push_back({"Disc", std::to_string(index % 2 + 1) + ((kind & 8) != 0 ? "/2" : ""), 0, {}, true});
    for (uint8_t count = input.byte() % 5; count > 0 && !input.empty(); --count) {
        tag.items.push_back({input.text(), input.text(), static_cast<uint32_t>(input.byte() % 8), {}, true});
        const char* key = tag.items.back().key.c_str();
        // An extra key equal to Track or Disc in any letter case could change the number, so it
        // clears numbered.
        numbered = numbered && strcasecmp(key, "Track") != 0 && strcasecmp(key, "Disc") != 0;
    }
    const fixture::Bytes ape = fixture::ape_tag(tag);
    bytes.insert(bytes.end(), ape.begin(), ape.end());
    return bytes;
}

}  // namespace

FuzzAlbum build_album(FuzzInput& input)
{
    FuzzAlbum album;
    // Bit 1 sets full_path, bits 2 and 4 choose the sheet, bit 8 sets utf8, bits 4 and 5 give
    // locale 0 to 3, and bit 0x80 sets extended.
    const uint8_t settings = input.byte();
    album.full_path = (settings & 1) != 0;
    album.utf8 = (settings & 8) != 0;
    album.locale = settings >> 4 & 3;
    album.extended = (settings & 0x80) != 0;
    std::vector<Entry> entries;
    const size_t count = 1 + input.byte() % 8;
    for (size_t i = 0; i < count && !input.empty(); ++i) {
        const uint8_t shape = input.byte();
        Entry entry;
        entry.hidden = shape % 16 == 1;
        entry.directory = shape % 16 == 2;
        // A name starts with its one-digit index, or a dot and then the index, so names stay
        // distinct. Entry 2 with text "x" and shape 0x12 becomes the directory "2x.MPC".
        entry.name = (entry.hidden ? "." : "") + std::to_string(i) + safe_name(input.text()) + kSuffixes[shape / 16 % 6];
        if (entry.directory)
            mkdir(entry.name.c_str(), 0755);
        else {
            const fixture::Bytes bytes = file_bytes(input, i, entry.numbered);
            write_file(entry.name, bytes.data(), bytes.size());
        }
        entries.push_back(entry);
    }
    bool any_mpc = false;
    // Every entry counts here, hidden ones and directories included, so a directory named "3.mpc"
    // makes the .mp+ files go uncollected.
    for (const Entry& entry : entries)
        any_mpc = any_mpc || ends_with_ignoring_case(entry.name, ".mpc");
    const Entry* first_collected = nullptr;
    for (Entry& entry : entries) {
        entry.collected = !entry.hidden && !entry.directory && ends_with_ignoring_case(entry.name, any_mpc ? ".mpc" : ".mp+");
        album.collectable += entry.collected ? 1 : 0;
        if (entry.collected && first_collected == nullptr)
            first_collected = &entry;
    }
    // Numbered by their places, the files collected first are tracks 1 to n
    // exactly when they are the first n entries.
    album.numbered = album.collectable > 0;
    // For example, entries 0 and 2 collected and numbered give collectable 2. Entry 2 fails i < 2,
    // and its track 3 would leave a gap.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].collected)
            album.numbered = album.numbered && entries[i].numbered && i < album.collectable;
    album.sheet_name = "album.cue";
    // Sheet choice 2 names the sheet after the first collected track and choice 4 leaves an old
    // sheet in place. Choices 0 and 6, or choice 2 with nothing collected, keep a fresh
    // "album.cue".
    if ((settings & 6) == 2 && first_collected != nullptr) {
        album.sheet_name = first_collected->name;
        album.sheet_is_track = true;
    } else if ((settings & 6) == 4) {
        write_file(album.sheet_name, reinterpret_cast<const uint8_t*>("OLD SHEET\n"), 10);
        album.sheet_exists = true;
    }
    return album;
}

// Creates the directory if it is absent, then removes each entry. rmdir runs only when unlink
// fails and removes only empty directories, such as the ones build_album makes.
void clear_directory(const std::string& directory)
{
    mkdir(directory.c_str(), 0755);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = directory + "/" + entry->d_name;
        if (unlink(path.c_str()) != 0)
            rmdir(path.c_str());
    }
    closedir(listing);
}
