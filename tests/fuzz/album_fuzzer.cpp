// Fuzzes a whole run: the input describes an album directory (file names,
// kinds and tag bytes), which is built in a scratch directory and handed to
// write_cue_sheet. After every run: a success leaves a sheet whose blocks are
// exactly the collected files as tracks 1 to n; a failure leaves the old
// sheet (or none) and no temporary file, and never comes of an album whose
// sound tags number its files 1 to n, whatever bytes their texts hold; a
// track file is never written.
// Runs take turns at the character sets a sheet may be in: UTF-8 asked for,
// a UTF-8 locale, none at all (ASCII, which writes UTF-8) and Latin-1, a
// locale of 8-bit characters; in a UTF-8 sheet every title and performer
// must be valid UTF-8, whatever bytes the tags hold.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "album_builder.hpp"
#include "app/cue_writer.hpp"
#include "app/messages.hpp"
#include "fuzz_support.hpp"
#include "platform/platform.hpp"
#include "text/unicode.hpp"

namespace {

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

void check_no_temporary_file()
{
    DIR* directory = opendir(".");
    fuzz_check(directory != nullptr);
    while (const dirent* entry = readdir(directory))
        fuzz_check(std::strncmp(entry->d_name, ".velumir-", 9) != 0);
    closedir(directory);
}

bool is_value_line(const std::string& line)
{
    for (const char* start : {"PERFORMER \"", "TITLE \"", "    PERFORMER \"", "    TITLE \"", "REM GENRE \"",
                              "REM COMMENT \"", "    REM GENRE \"", "    REM COMMENT \"", "    SONGWRITER \""})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// The sheet's TRACK lines must count 1 to n, one per FILE line, n = tracks;
// a title or performer holds no quote but the two around it, and no byte
// that is not UTF-8 when the sheet is.
void check_sheet(const std::string& sheet, size_t tracks, bool utf8)
{
    std::istringstream lines(sheet);
    std::string line;
    size_t files = 0;
    size_t numbered = 0;
    while (std::getline(lines, line)) {
        unsigned number = 0;
        if (line.rfind("FILE \"", 0) == 0)
            ++files;
        else if (std::sscanf(line.c_str(), "  TRACK %u AUDIO", &number) == 1)
            fuzz_check(number == ++numbered);
        else if (is_value_line(line))
            fuzz_check(std::count(line.begin(), line.end(), '"') == 2 && line.back() == '"' &&
                       (!utf8 || is_well_formed_utf8(line)));
    }
    fuzz_check(files == tracks && numbered == tracks);
}

// libFuzzer keeps relative paths (corpus, artifacts), so every run must
// return to the directory the fuzzer was started in.
std::string g_start_directory;

struct Locale {
    const char* name;
    bool utf8;  // its sheets are UTF-8
};

// Latin-1 is among the test run's built locales (use_built_locales); where
// there are none (VELUMIR_LOCPATH unset), the C locale stands in.
const Locale kLocales[] = {{"C.UTF-8", true}, {"C", true}, {"en_US.ISO-8859-1", false}};

// Sets the run's locale; tells whether its sheets are UTF-8.
bool use_locale(unsigned choice, bool utf8_asked)
{
    const Locale& locale = kLocales[choice % 3];
    setenv("LC_ALL", locale.name, 1);
    set_up_locale();
    return utf8_asked || locale.utf8;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char* start = getcwd(nullptr, 0);
    fuzz_check(start != nullptr);
    g_start_directory = start;
    std::free(start);
    silence_stdout();
    use_built_locales();
    set_up_locale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string directory = scratch_directory() + "/album";
    clear_directory(directory);
    fuzz_check(chdir(directory.c_str()) == 0);
    FuzzInput input{data, size};
    const FuzzAlbum album = build_album(input);
    const std::string old_sheet = album.sheet_exists ? read_all(album.sheet_name) : std::string();
    const std::string old_track = album.sheet_is_track ? read_all(album.sheet_name) : std::string();

    const bool utf8 = use_locale(album.locale, album.utf8);
    const Folder current;
    const Messages messages;
    const int result = write_cue_sheet(Album{current, messages}, {album.sheet_name.c_str()},
                                       SheetOptions{album.full_path, album.utf8, album.extended});

    check_no_temporary_file();
    if (album.sheet_is_track) {
        fuzz_check(result == -1);
        fuzz_check(read_all(album.sheet_name) == old_track);
    } else if (result == 0) {
        check_sheet(read_all(album.sheet_name), album.collectable, utf8);
    } else {
        // No text, 8-bit or not UTF-8 at all, fails an album.
        fuzz_check(!album.numbered);
        fuzz_check(result == -1);
        fuzz_check(exists(album.sheet_name) == album.sheet_exists);
        if (album.sheet_exists)
            fuzz_check(read_all(album.sheet_name) == old_sheet);
    }
    fuzz_check(chdir(g_start_directory.c_str()) == 0);
    return 0;
}
