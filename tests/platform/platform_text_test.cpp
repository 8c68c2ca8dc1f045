// The POSIX platform layer's text: a tag value written in the sheet's
// character set (UTF-8, or the locale's through iconv), 8-bit text read in
// the locale's own set, and names as a message and a sheet show them.
// Locales are a POSIX matter, so a Windows build compiles none of this
// (tests/platform/platform_win32_test.cpp has its own).
#ifndef _WIN32
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

void use_locale(const char* name)
{
    setenv("LC_ALL", name, 1);
    set_up_locale();
}

struct TextCase {
    const char* name;
    std::string utf8;  // a tag value as read
    std::string text;  // in the sheet
};

void expect_conversions(const std::vector<TextCase>& cases, SheetCharset charset = SheetCharset::system)
{
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        convert_to_charset(c.utf8, charset, out);
        EXPECT_EQ(out, c.text);
    }
}

// 8-bit text in the locale's own set: its UTF-8, or none where the locale
// has no 8-bit set.
struct EightBitCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

void expect_8bit_decoded(const std::vector<EightBitCase>& cases)
{
    for (const EightBitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        EXPECT_TRUE(decode_system_8bit(c.bytes, out));
        EXPECT_EQ(out, c.utf8);
    }
}

// A plain-ASCII locale is what a run without any locale gets (or with one
// that is not installed): its sheets are UTF-8, not "?" for every letter.
// Neither it nor a UTF-8 locale has an 8-bit set of its own.
TEST(PlatformText, Utf8AndAsciiLocalesWriteUtf8AndHaveNo8BitSet)
{
    for (const char* locale : {"C.UTF-8", "C", "POSIX", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(locale);
        use_locale(locale);
        expect_conversions({
            {"ascii", "Song", "Song"},
            {"latin, euro, cjk", "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x9D\xB1", "Caf\xC3\xA9 \xE2\x82\xAC \xE6\x9D\xB1"},
            {"beyond 16 bits", "a\xF0\x9F\x8E\xB5" "b", "a\xF0\x9F\x8E\xB5" "b"},
            {"empty", "", ""},
        });
        std::string out = "untouched";
        EXPECT_FALSE(decode_system_8bit("Caf\xE9", out));
        EXPECT_EQ(out, "untouched");
    }
    use_locale("C.UTF-8");
}

// Character sets other than UTF-8 and ASCII go through iconv, one character
// at a time. The locales are the test run's (tests/build_locales.sh, from the
// system's sources, Debian: locales), which LOCPATH then names.
class PlatformTextOther : public fixture::ScratchDirectory {
protected:
    void TearDown() override
    {
        unsetenv("LOCPATH");
        use_locale("C.UTF-8");
        fixture::ScratchDirectory::TearDown();
    }

    void use_built_locale(const std::string& source, const std::string& charmap)
    {
        const std::string name = source + "." + charmap;
        const char* built = std::getenv("VELUMIR_LOCPATH");
        ASSERT_NE(built, nullptr) << "VELUMIR_LOCPATH names no built locales (tests/build_locales.sh)";
        ASSERT_TRUE(fs::exists(fs::path(built) / name)) << name << " is not among the built locales in " << built;
        setenv("LOCPATH", built, 1);
        use_locale(name.c_str());
    }
};

TEST_F(PlatformTextOther, KeepsWhatTheSetHasAndReplacesEachOtherCharacterOnce)
{
    ASSERT_NO_FATAL_FAILURE(use_built_locale("zh_CN", "GB18030"));
    expect_conversions({
        {"latin and emoji", "a\xC3\xA9\xF0\x9F\x98\x80" "b", "a\xA8\xA6\x94\x39\xFC\x36" "b"},
        {"last of unicode", "\xF4\x8F\xBF\xBF", "\xE3\x32\x9A\x35"},
        {"lone and reversed surrogates", "\xED\xA0\x80x\xED\xB8\x80\xED\xA0\xBD", "?x??"},
    });
    ASSERT_NO_FATAL_FAILURE(use_built_locale("en_US", "ISO-8859-1"));
    expect_conversions({
        {"latin kept", "Caf\xC3\xA9", "Caf\xE9"},
        {"euro and emoji, one ? each", "\xE2\x82\xAC \xF0\x9F\x98\x80", "? ?"},
    });
    // Asked for, a UTF-8 sheet whatever the locale.
    expect_conversions({{"euro and emoji", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"}},
                       SheetCharset::utf8);
}

// In a locale of 8-bit characters, 8-bit text is taken in the locale's own
// set, as the user's other programs take it; in ISO-8859-1 as that set has
// it, 0x80-0x9F included, so that its sheets keep every such byte.
TEST_F(PlatformTextOther, EightBitTextIsInTheLocalesSet)
{
    ASSERT_NO_FATAL_FAILURE(use_built_locale("en_US", "ISO-8859-1"));
    expect_8bit_decoded({
        {"ascii", "Song", "Song"},
        {"latin-1", "Caf\xE9 \x92", "Caf\xC3\xA9 \xC2\x92"},
    });
    ASSERT_NO_FATAL_FAILURE(use_built_locale("ru_RU", "KOI8-R"));
    expect_8bit_decoded({
        {"koi8-r", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
    });
    ASSERT_NO_FATAL_FAILURE(use_built_locale("zh_CN", "GB18030"));
    expect_8bit_decoded({
        // A byte no character of the set starts with becomes "?".
        {"gb18030, a stray byte", "\xD6\xD0\xFF", "\xE4\xB8\xAD?"},
    });
}

// Names are bytes: a sheet writes them as they are, and a message too, but
// for control characters, which would break it into lines of a name's
// making.
TEST(PlatformNames, MessagesShowControlCharactersAsQuestionMarks)
{
    struct Case {
        const char* name;
        std::string bytes, shown;
    } cases[] = {
        {"line breaks", "01 a\nb\r.mpc", "01 a?b?.mpc"},
        {"tab, escape, delete", "\t\x1B[31m\x7F", "??[31m?"},
        {"utf-8 and latin-1 bytes kept", "Caf\xC3\xA9 \xE9\x80\x9F.mpc", "Caf\xC3\xA9 \xE9\x80\x9F.mpc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_name(c.bytes), c.shown);
        EXPECT_EQ(name_in_charset(c.bytes, SheetCharset::system), c.bytes);
    }
}

}  // namespace

#endif  // _WIN32
