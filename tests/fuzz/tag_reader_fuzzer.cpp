// Fuzzes tag reading through the same path as a real file: the input is
// written to a file and read by load_file_tags (tail read, APE footer and
// items, ID3v1 block, UTF-8 conversion, ReplayGain from the tags or the
// stream header). Whatever the bytes, the reader must
// return 0 or -1 without touching memory it does not own, and a success must
// leave every shortcut on the latest item of its key.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/track_list.hpp"
#include "fuzz_support.hpp"
#include "tags/tag_bytes.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = scratch_directory() + "/input.mpc";
    write_file(path, data, size);
    TextArena texts;
    TagSet tags(texts);
    FileId id;
    ReplayGain gain;
    const Folder current;
    const Messages messages;
    const int result = load_file_tags(Album{current, messages}, path.c_str(), tags, id, &gain);
    fuzz_check(result == 0 || result == -1);
    fuzz_check(result != 0 || !tags.items.empty());
    fuzz_check(fixture::misplaced_shortcut(tags).empty());
    free_tag_set(tags);
    fuzz_check(tags.items.empty() && tags.title == nullptr);
    return 0;
}
