/*
 * Reads the fixed 128-byte ID3v1 block at a file's end into a TagSet. Each text field is copied
 * into a small buffer and trimmed, and a UTF-8 character split by the field's end is dropped. The
 * result goes to add_tag_item, followed by the ID3v1.1 track number and the genre's name.
 */
#include "tags/id3v1_tag.hpp"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "tags/id3_genres.hpp"
#include "tags/utf8.hpp"

namespace {

// Where one text field sits in the block, and the item key it is added under.
struct TextField {
    const char* key;
    size_t offset;
    size_t width;
};

constexpr TextField kTextFields[] = {
    {"Title", 3, 30}, {"Artist", 33, 30}, {"Album", 63, 30}, {"Year", 93, 4}, {"Comment", 97, 30},
};

// A length of 0 must stop here: add_tag_item reads 0 as a NUL-terminated text and would measure
// `text` itself.
int add_text(TagSet& tags, const char* key, const char* text, size_t length, EightBitDecoder system_8bit)
{
    if (length == 0)
        return 0;
    return add_tag_item(tags, key, reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(length), system_8bit);
}

int add_text(TagSet& tags, const char* key, const char* text, EightBitDecoder system_8bit)
{
    return add_text(tags, key, text, std::strlen(text), system_8bit);
}

}  // namespace

// Stops at the first NUL or at `width`; for example, "Abc  " in a 5-byte field becomes "Abc".
void copy_id3_text(char* destination, const unsigned char* source, size_t width)
{
    size_t length = 0;
    while (length < width && source[length] != 0) {
        destination[length] = static_cast<char>(source[length]);
        ++length;
    }
    while (length > 0 && destination[length - 1] == ' ')
        --length;
    destination[length] = '\0';
}

bool has_id3v1_block(ByteSource& file, std::span<const uint8_t>& block)
{
    return file.size >= kId3v1BlockSize &&
           source_bytes(file, file.size - kId3v1BlockSize, kId3v1BlockSize, block) == 0 &&
           std::memcmp(block.data(), "TAG", 3) == 0;
}

int read_id3v1_tag(std::span<const uint8_t> block, EightBitDecoder system_8bit, TagSet& tags)
{
    // Holds the widest field (30 bytes) plus its NUL.
    char text[32];
    for (const TextField& field : kTextFields) {
        copy_id3_text(text, block.data() + field.offset, field.width);
        size_t length = std::strlen(text);
        // Only a field filled to its width can end in a character cut in two.
        if (length == field.width)
            length = length_without_cut_character(std::string_view(text, length));
        if (add_text(tags, field.key, text, length, system_8bit) != 0)
            return -1;
    }
    // Byte 125 at zero ends the comment, since copying stops at a NUL; a track byte of 0 means no
    // track.
    if (block[125] == 0 && block[126] != 0) {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(block[126]));
        if (add_text(tags, "Track", text, system_8bit) != 0)
            return -1;
    }
    char genre[kGenreNameCapacity];
    // The result is ignored: an unknown number leaves "", which add_text skips.
    id3_genre_name(genre, block[127]);
    return add_text(tags, "Genre", genre, system_8bit);
}
