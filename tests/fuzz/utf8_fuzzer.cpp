// Fuzzes the UTF-8 decoder, bounded and unbounded: it must never store more
// units than the input has bytes (one more for the unbounded run's NUL), and
// a decoded NUL must be the last unit stored.
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "tags/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<uint16_t> units(size + 1, 0xBEEF);
    const int bounded = decode_utf8(data, units.data(), static_cast<int>(size));
    fuzz_check(bounded >= 0 && static_cast<size_t>(bounded) <= size);
    for (int i = 0; i + 1 < bounded; ++i)
        fuzz_check(units[static_cast<size_t>(i)] != 0);

    std::vector<uint8_t> text(data, data + size);
    text.push_back(0);
    std::vector<uint16_t> open_units(size + 1);
    const int unbounded = decode_utf8(text.data(), open_units.data(), -1);
    fuzz_check(unbounded >= 0 && static_cast<size_t>(unbounded) <= size + 1);
    // Up to the first NUL both runs see the same bytes; the bounded one may
    // stop at a sequence that the terminating NUL breaks instead.
    fuzz_check(std::memcmp(units.data(), open_units.data(),
                           sizeof(uint16_t) * static_cast<size_t>(std::min(bounded, unbounded))) == 0);
    return 0;
}
