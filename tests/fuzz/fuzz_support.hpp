#pragma once
// Small helpers shared by the fuzz targets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stops the run with a message when an invariant fails.
#define fuzz_check(condition) fuzz_check_at((condition), #condition, __FILE__, __LINE__)
void fuzz_check_at(bool holds, const char* condition, const char* file, int line);

// The program's messages would drown the fuzzer's own output.
void silence_stdout();

// A fresh directory for this process, made once.
const std::string& scratch_directory();

void write_file(const std::string& path, const uint8_t* data, size_t size);

// Points LOCPATH at the locales the test run built (VELUMIR_LOCPATH, see
// tests/build_locales.sh), so that a run can take en_US.ISO-8859-1 through
// LC_ALL.
void use_built_locales();

// Takes a fuzz input apart into bytes, short texts and chunks.
struct FuzzInput {
    const uint8_t* data;
    size_t size;

    bool empty() const { return size == 0; }
    uint8_t byte();
    // A text without NULs, its length given by the next byte.
    std::string text();
    // Bytes, their count given by the next two bytes.
    std::vector<uint8_t> chunk();
};
