/* Prints what libcue itself reads of a CUE sheet, one field a line:
 *
 *   tracks<TAB>N
 *   disc<TAB>FIELD<TAB>VALUE
 *   NN<TAB>FIELD<TAB>VALUE            (NN: the track's number, from 1)
 *
 * FIELD is FILE (the track's file name), ISRC (track_get_isrc), the name of
 * a CD-TEXT pack (PTI_TITLE, PTI_PERFORMER, PTI_SONGWRITER, ..., from
 * cd_get_cdtext and track_get_cdtext) or of a REM value (REM_DATE,
 * REM_REPLAYGAIN_..., from cd_get_rem and track_get_rem). Every field that
 * libcue hands out is printed, and only those that hold a value, so that a
 * line of the sheet landing somewhere unexpected shows up too. Values are
 * printed as libcue gives them; a sheet's values hold no line break.
 *
 * libcue complains of a syntax error on standard error and may still hand
 * out what it read up to there: the caller judges that. The exit status is
 * 1 when libcue returns no disc at all.
 *
 *   usage: libcue_fields SHEET
 */
#include <stdio.h>

#include <libcue.h>

static const char* const pti_names[PTI_END] = {
    "PTI_TITLE", "PTI_PERFORMER", "PTI_SONGWRITER", "PTI_COMPOSER", "PTI_ARRANGER",
    "PTI_MESSAGE", "PTI_DISC_ID", "PTI_GENRE", "PTI_TOC_INFO1", "PTI_TOC_INFO2",
    "PTI_RESERVED1", "PTI_RESERVED2", "PTI_RESERVED3", "PTI_RESERVED4",
    "PTI_UPC_ISRC", "PTI_SIZE_INFO",
};

static const char* const rem_names[REM_END] = {
    "REM_DATE", "REM_REPLAYGAIN_ALBUM_GAIN", "REM_REPLAYGAIN_ALBUM_PEAK",
    "REM_REPLAYGAIN_TRACK_GAIN", "REM_REPLAYGAIN_TRACK_PEAK",
};

static void print_field(const char* scope, const char* field, const char* value)
{
    if (value != NULL)
        printf("%s\t%s\t%s\n", scope, field, value);
}

static void print_texts(const char* scope, Cdtext* cdtext, Rem* rem)
{
    if (cdtext != NULL)
        for (int pti = 0; pti < PTI_END; ++pti)
            print_field(scope, pti_names[pti], cdtext_get((enum Pti)pti, cdtext));
    if (rem != NULL)
        for (unsigned type = 0; type < REM_END; ++type)
            print_field(scope, rem_names[type], rem_get(type, rem));
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s SHEET\n", argv[0]);
        return 2;
    }
    FILE* sheet = fopen(argv[1], "r");
    if (sheet == NULL) {
        perror(argv[1]);
        return 2;
    }
    Cd* cd = cue_parse_file(sheet);
    fclose(sheet);
    if (cd == NULL)
        return 1;

    const int count = cd_get_ntrack(cd);
    printf("tracks\t%d\n", count);
    print_texts("disc", cd_get_cdtext(cd), cd_get_rem(cd));
    for (int number = 1; number <= count; ++number) {
        const Track* track = cd_get_track(cd, number);
        char scope[16];
        snprintf(scope, sizeof scope, "%02d", number);
        print_field(scope, "FILE", track_get_filename(track));
        print_texts(scope, track_get_cdtext(track), track_get_rem(track));
        print_field(scope, "ISRC", track_get_isrc(track));
    }
    cd_delete(cd);
    return 0;
}
