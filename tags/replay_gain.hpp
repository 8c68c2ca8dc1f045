#pragma once
// A track's ReplayGain as a sheet gives it, in the form foobar2000 writes:
// a gain in dB with a sign and two decimals ("-7.89", "+1.50"; the sheet
// adds " dB"), a peak as a fraction of full scale with six decimals
// ("0.991394"). The text of a value that is unknown, or that lies outside
// the ranges below, is empty.
#include <string_view>

#include "tags/tag_set.hpp"

// Wider than any gain or peak measured on real audio: a gain past 64 dB
// would lift near silence to the reference loudness, and a peak of 10 is
// 20 dB above full scale.
constexpr double kMostGainDb = 64.0;
constexpr double kMostPeak = 10.0;

struct GainText {
    char text[24] = {};  // NUL-terminated; "-64.00", "10.000000" at most
};

struct ReplayGain {
    GainText track_gain;
    GainText track_peak;
    GainText album_gain;
    GainText album_peak;
};

// Sets `out` to the value, or empties it (-1) where it is no finite number
// in range.
int set_gain(double decibels, GainText& out);
int set_peak(double fraction, GainText& out);

// Reads a value as taggers write it: a decimal number with an optional
// sign ("-7.89", "+1.5", "-4"), and for a gain an optional "dB" in any
// case, blanks around allowed. Empties `out` (-1) where the text is none.
int read_gain_text(std::string_view text, GainText& out);
int read_peak_text(std::string_view text, GainText& out);

// Whether the tags hold any of the four REPLAYGAIN_ items (keys in any case).
bool holds_replay_gain(const TagSet& tags);

// The four values of the REPLAYGAIN_ items that the tags hold.
void read_tag_replay_gain(const TagSet& tags, ReplayGain& gain);
