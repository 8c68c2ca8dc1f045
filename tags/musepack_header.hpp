#pragma once
// The ReplayGain that mpcgain writes into a Musepack stream's header: the
// four fields of the SV7 header, or SV8's "RG" packet among the packets
// before the audio. A field of 0 was never set, and gives no value.
// Gains are turned into dB as mutagen's Musepack reader and libmpcdec turn
// them; peaks into fractions of full scale as libmpcdec does (one 16-bit
// step is 1/32768), where mutagen divides by 65535 and reports half.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tags/replay_gain.hpp"

// How many of the stream's first bytes hold the fields, as encoders lay
// the header out (SV8: the stream header and the RG packet after it).
constexpr size_t kStreamHeaderBytes = 256;

// Reads the values from `header`, the stream's first bytes from its mark
// ("MP+" or "MPCK") on; only the first kStreamHeaderBytes are looked at.
// Returns 0, or -1 where they hold no header with ReplayGain (`gain` then
// empty).
int parse_stream_replay_gain(std::span<const uint8_t> header, ReplayGain& gain);
