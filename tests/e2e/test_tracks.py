"""Track values: how a track text is read, and the checks on the set of them."""
import unittest

from harness import (EMPTY, Track, assert_done, assert_failed,
                     assert_no_leftovers, assert_sheet, populate, run,
                     scratch, track_file)

MISSING = "Invalid or missing track numbers."
GAP = "Invalid track numbers."


class TrackValueTest(unittest.TestCase):
    def check(self, texts, expected):
        """Files 1.mpc, 2.mpc, ... carry the track texts in turn; `expected`
        is either the file numbers in sheet order or a message."""
        names = [f"{n}.mpc" for n in range(1, len(texts) + 1)]
        layout = {name: track_file(title=name, track=text)
                  for name, text in zip(names, texts)}
        with scratch() as d:
            populate(d, layout)
            result = run(d, "album.cue")
            if isinstance(expected, str):
                assert_failed(self, result, [expected])
                assert_no_leftovers(self, d, layout)
            else:
                assert_done(self, result)
                assert_sheet(self, d / "album.cue", None, None,
                             [Track(names[n - 1], names[n - 1])
                              for n in expected])

    def test_texts_read_as_leading_decimal_integers(self):
        cases = [
            (["3/12", "1/12", "2/12"], [2, 3, 1]),
            (["2", "01"], [2, 1]),
            (["  2", "\t1"], [2, 1]),
            (["+2", "1"], [2, 1]),
            (["2nd", "1st"], [2, 1]),
            (["0"], MISSING),
            (["-3"], MISSING),
            (["abc"], MISSING),
            (["- 1"], MISSING),
            (["1/0", "/2"], MISSING),
            ([EMPTY], MISSING),
        ]
        for texts, expected in cases:
            with self.subTest(texts=texts):
                self.check(texts, expected)

    def test_values_beyond_int_saturate(self):
        cases = [
            # Wrapping modulo 2**32 would make this track 1.
            (["4294967297"], GAP),
            (["99999999999"], GAP),
            (["-99999999999"], MISSING),
            # Both saturate to the same value and so repeat each other.
            (["99999999999", "99999999998"], MISSING),
            (["1", "2147483647"], GAP),
        ]
        for texts, expected in cases:
            with self.subTest(texts=texts):
                self.check(texts, expected)

    def test_the_values_must_be_one_to_n(self):
        cases = [
            (["1", None], MISSING),
            (["1", "1"], MISSING),
            (["2", "1", "2/9"], MISSING),
            # A missing or bad track is reported before any gap.
            (["1", "3", "0"], MISSING),
            (["1", "4", None], MISSING),
            (["1", "2", "4"], GAP),
            (["2"], GAP),
            (["2", "3"], GAP),
        ]
        for texts, expected in cases:
            with self.subTest(texts=texts):
                self.check(texts, expected)


if __name__ == "__main__":
    unittest.main()
