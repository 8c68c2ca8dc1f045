// Fuzzes tag reading through the same path as a real file: the input is
// written to a file and read by load_file_tags (tail read, APE footer and
// items, ID3v1 block, UTF-8 conversion). Whatever the bytes, the reader must
// return 0 or -1 without touching memory it does not own, and a success must
// leave shortcuts that point at values the set holds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/track_list.hpp"
#include "fuzz_support.hpp"

namespace {

bool owns(const TagSet& tags, const std::string* value)
{
    if (value == nullptr)
        return true;
    for (const auto& item : tags.items)
        if (&item->value == value)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = scratch_directory() + "/input.mpc";
    write_file(path, data, size);
    TagSet tags;
    FileId id;
    const int result = load_file_tags(path.c_str(), tags, id);
    fuzz_check(result == 0 || result == -1);
    fuzz_check(tags.count == tags.items.size());
    fuzz_check(result != 0 || tags.count > 0);
    for (const std::string* value : {tags.title, tags.artist, tags.album, tags.comment, tags.genre, tags.year, tags.track})
        fuzz_check(owns(tags, value));
    free_tag_set(&tags);
    fuzz_check(tags.count == 0 && tags.items.empty() && tags.title == nullptr);
    return 0;
}
