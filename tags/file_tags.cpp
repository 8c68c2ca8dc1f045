/*
 * Reads the tags a file ends with into one set, and takes ReplayGain from those tags before the
 * audio stream.
 */
#include "tags/file_tags.hpp"

#include "tags/ape_tag.hpp"
#include "tags/id3v1_tag.hpp"
#include "tags/musepack_stream.hpp"

int read_all_tags(ByteSource& file, EightBitDecoder system_8bit, TagSet& tags)
{
    free_tag_set(tags);
    int result = 0;
    std::span<const uint8_t> block;
    // An APE footer at the very end comes first; only without one is an ID3v1 block looked for,
    // then an APE tag just before it.
    if (has_ape_footer(file, file.size)) {
        result = read_ape_tag(file, file.size, system_8bit, tags);
    } else if (has_id3v1_block(file, block)) {
        result = read_id3v1_tag(block, system_8bit, tags);
        if (result == 0)
            result = read_ape_tag(file, file.size - kId3v1BlockSize, system_8bit, tags);
    }
    if (result != 0)
        return -1;
    // A file with no item read and none passed over counts as failing.
    return tags.items.empty() && tags.passed_over == 0 ? -1 : 0;
}

void read_replay_gain(ByteSource& file, const TagSet& tags, ReplayGain& gain)
{
    if (holds_replay_gain(tags))
        read_tag_replay_gain(tags, gain);
    else
        read_stream_replay_gain(file, gain);
}
