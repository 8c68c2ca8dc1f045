// Tags a Musepack file the way TagLib-based taggers do, in one of two ways:
//
// - by default through the file's APE tag (made if missing): sets the title
//   and the artist there and saves. TagLib keeps an ID3v1 block that the
//   file already ends in last, after the APE tag, and leaves its values as
//   they were.
// - with --generic through TagLib's format-neutral interface (FileRef and
//   File::tag()), as taggers that handle every format alike do. On a file
//   that already ends in an ID3v1 block and has no APE tag, that interface
//   holds the ID3v1 block alone: the title and the artist go there, in
//   Latin-1 and cut to 30 bytes.
//
// - KEY=VALUE items after the artist go into the APE tag as further text
//   items, as taggers write ReplayGain (REPLAYGAIN_TRACK_GAIN=-6.54 dB).
//
//   usage: taglib_tag [--generic] FILE TITLE ARTIST [KEY=VALUE...]
//          (texts in UTF-8; items without --generic)
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <apetag.h>
#include <fileref.h>
#include <mpcfile.h>
#include <tag.h>
#include <tstring.h>

namespace {

using Items = std::vector<std::pair<TagLib::String, TagLib::String>>;

bool tag_ape(const char* path, const TagLib::String& title, const TagLib::String& artist, const Items& items)
{
    TagLib::MPC::File file(path);
    if (!file.isValid()) {
        std::fprintf(stderr, "%s: not a Musepack file\n", path);
        return false;
    }
    TagLib::APE::Tag* tag = file.APETag(true);
    tag->setTitle(title);
    tag->setArtist(artist);
    for (const auto& [key, value] : items)
        tag->addValue(key, value, true);
    return file.save();
}

bool tag_generic(const char* path, const TagLib::String& title, const TagLib::String& artist)
{
    TagLib::FileRef file(path);
    if (file.isNull() || file.tag() == nullptr) {
        std::fprintf(stderr, "%s: TagLib cannot tag this file\n", path);
        return false;
    }
    file.tag()->setTitle(title);
    file.tag()->setArtist(artist);
    return file.save();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool generic = argc == 5 && std::strcmp(argv[1], "--generic") == 0;
    Items items;
    for (int i = 4; !generic && i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr)
            break;
        items.emplace_back(TagLib::String(std::string(argv[i], static_cast<size_t>(equals - argv[i])), TagLib::String::UTF8),
                           TagLib::String(equals + 1, TagLib::String::UTF8));
    }
    if (argc < 4 || (!generic && argc != 4 + static_cast<int>(items.size()))) {
        std::fprintf(stderr, "usage: %s [--generic] FILE TITLE ARTIST [KEY=VALUE...]\n", argv[0]);
        return 2;
    }
    char** args = argv + (generic ? 2 : 1);
    const TagLib::String title(args[1], TagLib::String::UTF8);
    const TagLib::String artist(args[2], TagLib::String::UTF8);
    if (!(generic ? tag_generic(args[0], title, artist) : tag_ape(args[0], title, artist, items))) {
        std::fprintf(stderr, "%s: cannot save\n", args[0]);
        return 1;
    }
    return 0;
}
