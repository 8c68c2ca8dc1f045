#pragma once
// The 32-byte footer that ends an APE tag:
//   0  8  "APETAGEX"
//   8  4  version: 1000 (APE 1.0) or 2000 (APE 2.0, UTF-8 values)
//  12  4  tag size: the items plus this footer (an optional header not counted)
//  16  4  item count
//  20 12  flags and reserved, not read
// All numbers are unsigned 32-bit little-endian.
#include <cstdint>
#include <span>

constexpr uint32_t kApeFooterSize = 32;

struct ApeFooter {
    uint32_t version = 0;
    uint32_t tag_size = 0;
    uint32_t item_count = 0;
};

enum class FooterResult { absent, valid, damaged };

// The unsigned 32-bit little-endian number at `bytes`, as the footer and the
// item headers hold their numbers.
uint32_t get_le32(const uint8_t* bytes);

// Reads a footer from exactly 32 bytes. A missing preamble means no tag;
// an unknown version or a size too small to hold the footer is damage.
FooterResult parse_ape_footer(std::span<const uint8_t> bytes, ApeFooter& footer);
