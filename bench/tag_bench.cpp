// Micro-benchmarks of the tag readers on files held in memory (files per
// second) and of the reading of tag text (bytes per second). No disk is involved:
// these are the CPU cost that the whole-process figures sit on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "tags/byte_source.hpp"
#include "tags/file_tags.hpp"
#include "tags/utf8.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

void put_le32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void put_text(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

void put_item(Bytes& out, const std::string& key, const Bytes& value, uint32_t flags)
{
    put_le32(out, static_cast<uint32_t>(value.size()));
    put_le32(out, flags);
    put_text(out, key);
    out.push_back(0);
    out.insert(out.end(), value.begin(), value.end());
}

void put_item(Bytes& out, const std::string& key, const std::string& value)
{
    put_item(out, key, Bytes(value.begin(), value.end()), 0);
}

void put_frame(Bytes& out, uint32_t tag_size, uint32_t items, uint32_t flags)
{
    put_text(out, "APETAGEX");
    put_le32(out, 2000);
    put_le32(out, tag_size);
    put_le32(out, items);
    put_le32(out, flags);
    out.insert(out.end(), 8, 0);
}

// A track as the album benchmark writes it: some audio, then an APE 2.0 tag
// with a header and seven text items (UTF-8 in places), optionally a binary
// cover item of `cover_size` bytes before them.
Bytes make_track(size_t cover_size)
{
    Bytes items;
    uint32_t count = 0;
    if (cover_size > 0) {
        put_item(items, "Cover Art (Front)", Bytes(cover_size, 0xA5), 2);
        ++count;
    }
    const char* texts[][2] = {
        {"Title", "Nocturne 42"}, {"Artist", "Chloé Dubois"}, {"Album", "Bench Sessions"},
        {"Track", "42/1000"},     {"Year", "1997"},           {"Genre", "Jazz"},
        {"Comment", "Take 7, room B — 夜の歌"},
    };
    for (const auto& text : texts) {
        put_item(items, text[0], text[1]);
        ++count;
    }
    Bytes file(700, 0x5A);
    const auto size = static_cast<uint32_t>(items.size() + 32);
    put_frame(file, size, count, 1u << 31 | 1u << 29);
    file.insert(file.end(), items.begin(), items.end());
    put_frame(file, size, count, 1u << 31);
    return file;
}

// A file that ends in an ID3v1.1 block after its APE tag: only the block is read.
Bytes make_id3v1_track()
{
    Bytes file = make_track(0);
    Bytes block(128, 0);
    std::memcpy(block.data(), "TAG", 3);
    std::memcpy(block.data() + 3, "Nocturne 42", 11);
    std::memcpy(block.data() + 33, "Chloe Dubois", 12);
    std::memcpy(block.data() + 63, "Bench Sessions", 14);
    std::memcpy(block.data() + 93, "1997", 4);
    block[126] = 42;
    block[127] = 8;
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

void read_tags_of(benchmark::State& state, const Bytes& file)
{
    ByteSource source = make_memory_source(file);
    for (auto _ : state) {
        TextArena texts;
        TagSet tags(texts);
        if (read_all_tags(source, decode_system_8bit, tags) != 0)
            state.SkipWithError("read_all_tags failed");
        benchmark::DoNotOptimize(tags.track);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReadApeTrack(benchmark::State& state)
{
    read_tags_of(state, make_track(0));
}

void BM_ReadId3v1Track(benchmark::State& state)
{
    read_tags_of(state, make_id3v1_track());
}

void BM_ReadTrackWithCover(benchmark::State& state)
{
    read_tags_of(state, make_track(static_cast<size_t>(state.range(0))));
}

std::string repeat_to(const std::string& piece, size_t size)
{
    std::string text;
    while (text.size() + piece.size() <= size)
        text += piece;
    return text;
}

// The rule every value is read by, over text that is UTF-8 already (kept as
// it is) and over Latin-1 (read as 8-bit text).
void decode_text(benchmark::State& state, const std::string& text)
{
    std::string decoded;
    for (auto _ : state) {
        decode_tag_text(text, decode_system_8bit, decoded);
        benchmark::DoNotOptimize(decoded.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

constexpr size_t kTextSize = 64 * 1024;

void BM_DecodeTagTextUtf8(benchmark::State& state)
{
    decode_text(state, repeat_to("Chlo\xC3\xA9 Dubois \xE2\x80\x94 \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
                                 "\xE2\x80\x94 \xE5\xA4\x9C\xE3\x81\xAE\xE6\xAD\x8C ",
                                 kTextSize));
}

void BM_DecodeTagText8Bit(benchmark::State& state)
{
    decode_text(state, repeat_to("Chlo\xE9 Dubois \x96 D\xE9j\xE0 vu ", kTextSize));
}

}  // namespace

BENCHMARK(BM_ReadApeTrack);
BENCHMARK(BM_ReadId3v1Track);
BENCHMARK(BM_ReadTrackWithCover)->Arg(4 << 20);
BENCHMARK(BM_DecodeTagTextUtf8);
BENCHMARK(BM_DecodeTagText8Bit);

int main(int argc, char** argv)
{
    set_up_locale();  // the user's character set, as the program runs with
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
