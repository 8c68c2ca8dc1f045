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
//   usage: taglib_tag [--generic] FILE TITLE ARTIST   (texts in UTF-8)
#include <cstdio>
#include <cstring>

#include <apetag.h>
#include <fileref.h>
#include <mpcfile.h>
#include <tag.h>
#include <tstring.h>

namespace {

bool tag_ape(const char* path, const TagLib::String& title, const TagLib::String& artist)
{
    TagLib::MPC::File file(path);
    if (!file.isValid()) {
        std::fprintf(stderr, "%s: not a Musepack file\n", path);
        return false;
    }
    TagLib::APE::Tag* tag = file.APETag(true);
    tag->setTitle(title);
    tag->setArtist(artist);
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
    if (argc != 4 && !generic) {
        std::fprintf(stderr, "usage: %s [--generic] FILE TITLE ARTIST\n", argv[0]);
        return 2;
    }
    char** args = argv + (generic ? 2 : 1);
    const TagLib::String title(args[1], TagLib::String::UTF8);
    const TagLib::String artist(args[2], TagLib::String::UTF8);
    if (!(generic ? tag_generic : tag_ape)(args[0], title, artist)) {
        std::fprintf(stderr, "%s: cannot save\n", args[0]);
        return 1;
    }
    return 0;
}
