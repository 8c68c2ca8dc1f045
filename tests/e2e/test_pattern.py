"""--pattern: each sheet named from its album's tags.

Every case writes the sheet under the name its pattern makes and checks
that name against the directory, and the sheet's bytes against those of a
plain run over a copy of the album: the content never depends on the name.
The names must be plain file names on the platform under test: on Windows
(Wine) the rules for its forbidden characters, device names and trailing
dots, and names through the wide calls whatever the code page (1252 here).
"""
import os
import unittest

from built_locales import latin1_locale
from harness import (FAIL, assert_done, assert_failed, ape_tag, mpc,
                     populate, run, scratch)
from platforms import NAME, require, shown_name, shown_path

WINDOWS = NAME == "windows"


def album(*files, common=None):
    """Tracks "01.mpc", "02.mpc"... with these APE items (each a dict, with
    `common` under them), numbered in order."""
    return {f"{n:02}.mpc": mpc(ape_tag([("Track", str(n)),
                                         *{**(common or {}), **own}.items()]))
            for n, own in enumerate(files, 1)}


BLUE = album({"Title": "One"}, {"Title": "Two"},
             common={"Artist": "Ann", "Album": "Blue", "Year": "2001",
                     "Genre": "Jazz", "Disc": "2/3"})


def titled(value, **more):
    """One track of Ann with the album `value`."""
    return album({"Title": "One", "Artist": "Ann", "Album": value, **more})


def sheet_of_plain_run(test, layout):
    """The sheet a run without --pattern writes for the album."""
    with scratch() as d:
        populate(d, layout)
        assert_done(test, run(d, "plain.cue"))
        return (d / "plain.cue").read_bytes()


class PatternTest(unittest.TestCase):
    def check(self, layout, pattern, expected, folder="album", env=None,
              options=()):
        """A run with `pattern` writes the plain run's sheet as `expected`
        (str, or bytes for a name in another character set)."""
        with scratch() as d:
            populate(d / folder, layout)
            plain = d / folder / "plain run.cue"
            assert_done(self, run(d / folder, *options, plain.name, env=env))
            plain_sheet = plain.read_bytes()
            plain.unlink()
            result = run(d / folder, *options, "--pattern", pattern, env=env)
            assert_done(self, result)
            names = set(os.listdir(os.fsencode(d / folder))) - {
                os.fsencode(name) for name in layout}
            wanted = expected if isinstance(expected, bytes) \
                else os.fsencode(expected)
            self.assertEqual(names, {wanted})
            self.assertEqual(
                (d / folder / os.fsdecode(wanted)).read_bytes(), plain_sheet)

    def test_fields_and_fallbacks(self):
        various = album({"Artist": "Ann", "Album": "Mix",
                         "Album Artist": "DJ Bo"}, {"Artist": "Cy", "Album": "Mix"})
        disagreeing = album({"Artist": "Ann", "Album": "Pair", "Album Artist": "X"},
                            {"Artist": "Ann", "Album": "Pair", "Album Artist": "Y"})
        no_year = album({"Album": "Blue", "Year": "2001"}, {"Album": "Blue"})
        cases = [
            (BLUE, "{artist} - {album}.cue", "Ann - Blue.cue"),
            (BLUE, "{albumartist} - {album} ({year}).cue", "Ann - Blue (2001).cue"),
            (BLUE, "{genre}/{album} {disc}.cue", "Jazz_Blue 2.cue"),
            (BLUE, "{{{album}}}.cue", "{Blue}.cue"),
            # The pattern's own text stands for itself, letter for letter:
            # only braces are doubled.
            (BLUE, "Hello {album} Jazz.cue", "Hello Blue Jazz.cue"),
            (BLUE, "\u4eba \u30ed\u30c3\u30af {album}..cue",
             "\u4eba \u30ed\u30c3\u30af Blue..cue"),
            (various, "{albumartist} - {album}.cue", "DJ Bo - Mix.cue"),
            (various, "{artist} - {album}.cue", "Various Artists - Mix.cue"),
            (disagreeing, "{albumartist} - {album}.cue", "Ann - Pair.cue"),
            (no_year, "{album} ({year|no year}).cue", "Blue (no year).cue"),
            (no_year, "{year|}{album}.cue", "Blue.cue"),
        ]
        for layout, pattern, expected in cases:
            with self.subTest(pattern=pattern, expected=expected):
                self.check(layout, pattern, expected)

    def check_beyond_wine(self, layout, name):
        """Wine keeps a Windows name in UTF-8 on the Linux file system,
        whose names hold 255 bytes: a name of 255 UTF-16 units, which NTFS
        takes, is too long there when its letters take two bytes each. The
        run says so for the name it made, and leaves nothing behind."""
        with scratch() as d:
            populate(d, layout)
            assert_failed(self, run(d, "--pattern", "{album}.cue"),
                          [f"Failed to write '{name}'"])
            self.assertEqual(sorted(os.listdir(d)), sorted(layout))

    def test_folder(self):
        self.check(BLUE, "{folder}.cue", "Blue (2001).cue", folder="Blue (2001)")
        self.check(BLUE, "{folder}.cue", "Blue (2001).cue", folder="Blue (2001)",
                   options=["-f"])

    def test_plain_file_names(self):
        long_name = "\u00e9" * 300
        cases = [
            ('AC/DC: "Live"', "AC_DC: \"Live\".cue", "AC_DC_ _Live_.cue"),
            ("a*b?c<d>e|f\\g", "a*b?c<d>e|f\\g.cue", "a_b_c_d_e_f_g.cue"),
            ("tab\there", "tab_here.cue", "tab_here.cue"),
            (".hack", "_.hack.cue", "_.hack.cue"),
            ("..", "_...cue", "_...cue"),
            ("a" * 300, "a" * 251 + ".cue", "a" * 251 + ".cue"),
            ("\u03a9\u03bc\u03ad\u03b3\u03b1", "\u03a9\u03bc\u03ad\u03b3\u03b1.cue",
             "\u03a9\u03bc\u03ad\u03b3\u03b1.cue"),
            ("CON", "CON.cue", "_CON.cue"),
            ("lpt1", "lpt1.cue", "_lpt1.cue"),
            # Bidirectional controls and zero-width characters, which show
            # a name as another ("Blueeuc.mpc" here), become "_" too.
            ("Blue\u202ecpm", "Blue_cpm.cue", "Blue_cpm.cue"),
            ("\u2066A\u2069\u200eB\u200fC\u061c",
             "_A__B_C_.cue", "_A__B_C_.cue"),
            ("A\u200bB\u200cC\u200dD\u2060E\ufeff",
             "A_B_C_D_E_.cue", "A_B_C_D_E_.cue"),
            # A cut name keeps each letter with its combining marks: the
            # "e" with U+0301 goes whole, in bytes and in UTF-16 units.
            ("a" * 250 + "e\u0301x", "a" * 250 + ".cue", "a" * 250 + ".cue"),
        ]
        for value, posix, windows in cases:
            with self.subTest(value=value):
                self.check(titled(value), "{album}.cue",
                           windows if WINDOWS else posix)
        # 255 bytes in UTF-8 hold 125 two-byte letters and ".cue"; 255
        # UTF-16 units hold 251.
        if not WINDOWS:
            self.check(titled(long_name), "{album}.cue", "\u00e9" * 125 + ".cue")
        else:
            self.check_beyond_wine(titled(long_name), "\u00e9" * 251 + ".cue")
        # Windows drops a trailing dot or space, so each becomes "_" there.
        self.check(titled("Vol. 2. "), "{album}",
                   "Vol. 2__" if WINDOWS else "Vol. 2. ")

    def test_locales(self):
        require("locales")
        latin1 = latin1_locale(self)
        greek = "Caf\u00e9 \u03a9"
        # In an 8-bit locale names are in its set: what it lacks is "?".
        self.check(titled(greek), "{album}.cue", b"Caf\xe9 ?.cue", env=latin1)
        self.check(titled("x"), "{folder}.cue", b"Caf\xe9.cue",
                   folder=os.fsdecode(b"Caf\xe9"), env=latin1)
        self.check(titled("x"), os.fsdecode(b"\xe9 {album}.cue"), b"\xe9 x.cue",
                   env=latin1)
        # A locale of plain ASCII names in UTF-8, as its sheets are written.
        self.check(titled(greek), "{album}.cue", greek + ".cue",
                   env={"LC_ALL": "C"})

    def test_missing_values(self):
        no_year = album({"Album": "Blue", "Year": "2001"}, {"Album": "Blue"})
        cases = [
            (no_year, "{album} ({year}).cue", "year"),
            (album({"Artist": "Ann"}), "{artist} - {album}.cue", "album"),
            (album({"Disc": "1"}, {"Disc": "2"}), "{disc}.cue", "disc"),
            (album({"Genre": ""}), "{genre}.cue", "genre"),
        ]
        for layout, pattern, field in cases:
            with self.subTest(pattern=pattern), scratch() as d:
                populate(d, layout)
                assert_failed(self, run(d, "--pattern", pattern),
                              [f"No value for {{{field}}} in the pattern '{pattern}'"])
                self.assertEqual(sorted(os.listdir(d)), sorted(layout))

    def test_pattern_errors(self):
        # A bad pattern refuses the run before any album is touched, also
        # when it follows a good one.
        cases = [
            ("{albun}.cue", "unknown field {albun}"),
            ("{Album}.cue", "unknown field {Album}"),
            ("{album.cue", "unmatched '{'"),
            ("album}.cue", "unmatched '}'"),
            ("{album|a|b}", "a fallback holds no '|'"),
            ("{year|a{{b}", "a fallback holds no brace"),
            # A field's name is shown as the pattern is: on one line.
            ("{ye\nar}.cue", "unknown field {ye?ar}"),
            # An empty one (an unset shell variable) names no sheet.
            ("", "it names no file"),
            ("./", "it names no file"),
        ]
        for pattern, error in cases:
            with self.subTest(pattern=pattern), scratch() as d:
                populate(d, BLUE)
                result = run(d, "--pattern", "{album}.cue", pattern,
                             "--recursive")
                assert_failed(self, result, [
                    f"Invalid pattern '{shown_name(pattern)}': {error}."])
                self.assertEqual(sorted(os.listdir(d)), sorted(BLUE))

    def test_a_pattern_in_the_current_directory(self):
        # A leading "./" names what follows, as it does for a plain name;
        # on Windows ".\\" does too.
        cases = ["./{album}.cue", "././{album}.cue"]
        if WINDOWS:
            cases.append(".\\{album}.cue")
        for pattern in cases:
            with self.subTest(pattern=pattern):
                self.check(BLUE, pattern, "Blue.cue")

    def test_a_name_that_a_scan_reads_as_a_track(self):
        # A later run would read the sheet as a track and fail on it: the
        # album fails now, and nothing is written. A name that is an
        # existing track is one that the sheet would overwrite.
        cases = [
            (titled("Bonus.mpc"), "{album}", "Bonus.mpc"),
            (titled("Bonus.MP+"), "{album}", "Bonus.MP+"),
            (titled("Bonus"), "{album}.Mpc", "Bonus.Mpc"),
            (titled("Bonus"), "./{album}.mp+", "Bonus.mp+"),
        ]
        for layout, pattern, name in cases:
            with self.subTest(pattern=pattern, name=name), scratch() as d:
                populate(d, layout)
                for _ in range(2):
                    assert_failed(self, run(d, "--pattern", pattern), [
                        f"Not naming a sheet as a track file: '{name}'"])
                    self.assertEqual(sorted(os.listdir(d)), sorted(layout))

    def test_without_the_option_a_brace_is_a_name(self):
        with scratch() as d:
            populate(d, BLUE)
            assert_done(self, run(d, "{album}.cue"))
            self.assertTrue((d / "{album}.cue").is_file())

    def test_track_file_and_failures_name_the_made_name(self):
        with scratch() as d:
            populate(d, BLUE)
            assert_failed(self, run(d, "--pattern", "0{disc}.mpc"),
                          ["Not overwriting track file '02.mpc'"])
            (d / "Blue").mkdir()
            assert_failed(self, run(d, "--pattern", "{album}"),
                          ["Failed to create 'Blue'"])
            self.assertEqual(sorted(os.listdir(d)), sorted([*BLUE, "Blue"]))

    def test_a_changed_tag_leaves_the_old_sheet(self):
        with scratch() as d:
            populate(d, titled("Blue"))
            assert_done(self, run(d, "--pattern", "{album}.cue"))
            populate(d, titled("Green"))
            assert_done(self, run(d, "--pattern", "{album}.cue"))
            self.assertEqual(sorted(os.listdir(d)),
                             ["01.mpc", "Blue.cue", "Green.cue"])


class LibraryPatternTest(unittest.TestCase):
    def test_each_album_named_by_its_tags(self):
        layouts = {
            "Ann/Blue": BLUE,
            "Mixes/One": album({"Artist": "Ann", "Album": "Mix One",
                                "Album Artist": "DJ Bo"},
                               {"Artist": "Cy", "Album": "Mix One"}),
            "Mixes/Two": album({"Artist": "Ann"}, {"Artist": "Cy"}),
            "Mixes/Two/Disc 1": album({"Artist": "Cy", "Album": "Two: Live"}),
        }
        pattern = "{albumartist} - {album}.cue"
        expected = {"Ann/Blue": "Ann - Blue.cue",
                    "Mixes/One": "DJ Bo - Mix One.cue",
                    "Mixes/Two/Disc 1": "Cy - Two_ Live.cue" if WINDOWS
                    else "Cy - Two: Live.cue"}
        for jobs in ("--jobs=1", "--jobs=8"):
            with self.subTest(jobs=jobs), scratch() as d:
                for path, layout in layouts.items():
                    populate(d / path, layout)
                result = run(d, "--recursive", "--pattern", pattern, jobs)
                self.assertEqual(result.status, FAIL)
                self.assertEqual(result.lines, [
                    f"{shown_path('Ann/Blue')}: Done.",
                    f"{shown_path('Mixes/One')}: Done.",
                    f"{shown_path('Mixes/Two')}: No value for {{album}} in "
                    f"the pattern '{pattern}'",
                    f"{shown_path('Mixes/Two/Disc 1')}: Done."])
                for path, layout in layouts.items():
                    made = sorted(set(os.listdir(d / path)) - set(layout)
                                  - {"Disc 1"})
                    if path not in expected:
                        self.assertEqual(made, [])
                        continue
                    self.assertEqual(made, [expected[path]])
                    self.assertEqual((d / path / expected[path]).read_bytes(),
                                     sheet_of_plain_run(self, layout))


if __name__ == "__main__":
    unittest.main()
