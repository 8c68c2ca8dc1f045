// Tags a Musepack file the way TagLib-based taggers do: sets the title and
// the artist in the file's APE tag (made if missing) and saves. TagLib keeps
// an ID3v1 block that the file already ends in last, after the APE tag, and
// leaves its values as they were.
//   usage: taglib_tag FILE TITLE ARTIST   (texts in UTF-8)
#include <cstdio>

#include <apetag.h>
#include <mpcfile.h>
#include <tstring.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE TITLE ARTIST\n", argv[0]);
        return 2;
    }
    TagLib::MPC::File file(argv[1]);
    if (!file.isValid()) {
        std::fprintf(stderr, "%s: not a Musepack file\n", argv[1]);
        return 1;
    }
    TagLib::APE::Tag* tag = file.APETag(true);
    tag->setTitle(TagLib::String(argv[2], TagLib::String::UTF8));
    tag->setArtist(TagLib::String(argv[3], TagLib::String::UTF8));
    if (!file.save()) {
        std::fprintf(stderr, "%s: cannot save\n", argv[1]);
        return 1;
    }
    return 0;
}
