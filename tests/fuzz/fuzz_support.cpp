/*
 * Helpers shared by the fuzz targets: a check that aborts with its condition, stdout sent to
 * /dev/null, one scratch directory per process that is removed at exit, a file writer that aborts
 * on any failure, and FuzzInput, which consumes its bytes front to back and yields zeros or empty
 * results once they run out.
 */
#include "fuzz_support.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

void fuzz_check_at(bool holds, const char* condition, const char* file, int line)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    // Aborting rather than returning makes libFuzzer record a crash and keep the input.
    std::abort();
}

void silence_stdout()
{
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

const std::string& scratch_directory()
{
    static const std::string directory = [] {
        std::string pattern = "/tmp/velumir-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        // libFuzzer ends its runs with exit(); a crash keeps the evidence.
        // The path is kept in plain storage, which outlives every static.
        static char path[32];
        // The 24-character pattern plus its NUL fits in 32 bytes.
        std::snprintf(path, sizeof path, "%s", pattern.c_str());
        std::atexit([] { std::filesystem::remove_all(path); });
        return pattern;
    }();
    return directory;
}

void write_file(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

void use_built_locales()
{
    if (const char* built = std::getenv("VELUMIR_LOCPATH"))
        setenv("LOCPATH", built, 1);
}

uint8_t FuzzInput::byte()
{
    // Spent input reads as zero, so text() and chunk() then return empty.
    if (size == 0)
        return 0;
    --size;
    return *data++;
}

std::string FuzzInput::text()
{
    // Example: length byte 3 over "a\0b" consumes three bytes and returns "ab".
    const size_t want = std::min<size_t>(byte(), size);
    std::string result;
    for (size_t i = 0; i < want; ++i)
        if (data[i] != 0)
            result += static_cast<char>(data[i]);
    data += want;
    size -= want;
    return result;
}

std::vector<uint8_t> FuzzInput::chunk()
{
    const size_t high = byte();
    // The high byte is read first: 0x01 then 0x02 asks for 258 bytes, capped at what remains.
    const size_t want = std::min<size_t>(high << 8 | byte(), size);
    std::vector<uint8_t> result(data, data + want);
    data += want;
    size -= want;
    return result;
}
