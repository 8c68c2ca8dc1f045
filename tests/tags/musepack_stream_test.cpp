// A file of Musepack audio told by its first bytes, behind ID3v2 tags
// too, and what is no such file (a sheet, a tag alone, too few bytes).
#include "tags/musepack_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// An ID3v2 tag of `body` bytes, its size written in the seven bits of each
// of four bytes; `flags` 0x10 announces a footer.
std::string id3v2(size_t body, unsigned char flags = 0)
{
    std::string tag = "ID3\x04";
    tag += '\0';
    tag += static_cast<char>(flags);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += static_cast<char>((body >> shift) & 0x7F);
    return tag + std::string(body, 'x') + (flags & 0x10 ? "3DI" + std::string(7, '\0') : "");
}

bool starts_stream(const std::string& bytes)
{
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    ByteSource source = make_memory_source(data);
    return starts_musepack_stream(source);
}

TEST(MusepackStream, KnowsAStreamByItsMark)
{
    const struct {
        std::string bytes;
        bool stream;
    } cases[] = {
        {"MPCK\x01\x02", true},
        {"MP+\x07", true},
        {"MP+", true},
        {"MPCK", true},
        {id3v2(20) + "MPCK", true},
        {id3v2(0) + "MP+\x17", true},
        {id3v2(300, 0x10) + "MPCK", true},
        // Taggers that prepend without reading stack their tags.
        {id3v2(20) + id3v2(7, 0x10) + "MPCK", true},
        {id3v2(5) + id3v2(5) + id3v2(5) + "MP+\x07", true},
        // The tag's size counts: a mark inside it or before its end is none.
        {id3v2(20, 0x10) + "MPC", false},
        {"ID3\x04\0\0\0\0\0\x04" "MPCK"s, false},
        {"PERFORMER \"Ann\"\nTITLE \"Blue\"\n", false},
        {"FILE \"01.mpc\" WAVE\n", false},
        {"MPC", false},
        {"MP", false},
        {"mpck", false},
        {"", false},
        {id3v2(20), false},
        // A size byte with its high bit set is no ID3v2 size: no tag.
        {"ID3\x04\0\0\x80\0\0\0MPCK"s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(starts_stream(c.bytes), c.stream) << c.bytes;
}

// A file's source holds its end; the start, beyond a large tag, is read.
TEST(MusepackStream, ReadsTheStartOfAFile)
{
    const std::string bytes = id3v2(10000) + "MPCK" + std::string(5000, 'a');
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    ByteSource source;
    source.size = data.size();
    source.tail_offset = data.size() - 100;
    source.tail = std::span<const uint8_t>(data).last(100);
    source.context = const_cast<std::vector<uint8_t>*>(&data);
    source.read_at = [](void* context, uint64_t offset, uint8_t* out, size_t length) -> long long {
        const auto& file = *static_cast<const std::vector<uint8_t>*>(context);
        const size_t count = std::min<size_t>(length, file.size() - offset);
        std::copy_n(file.begin() + static_cast<long>(offset), count, out);
        return static_cast<long long>(count);
    };
    EXPECT_TRUE(starts_musepack_stream(source));
}

}  // namespace
