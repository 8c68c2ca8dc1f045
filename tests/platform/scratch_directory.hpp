#pragma once
// The platform layer works on the current directory, so each of its tests
// runs in a fresh directory of its own, made current for the test and
// removed after it, with small helpers to fill it and to see what it holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "platform/platform.hpp"

namespace fixture {

class ScratchDirectory : public testing::Test {
protected:
    using Found = std::tuple<std::string, bool, bool>;  // name, hidden, not_a_file

    void SetUp() override
    {
        namespace fs = std::filesystem;
        previous_ = fs::current_path();
        // A random name, tried again while taken: other runs and other
        // programs share the temporary directory.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && directory_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("velumir-test-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error))
                directory_ = candidate;
            ASSERT_FALSE(error) << candidate << ": " << error.message();
        }
        ASSERT_FALSE(directory_.empty()) << "every name tried for a scratch directory was taken";
        fs::current_path(directory_);
    }

    void TearDown() override
    {
        // SetUp may have stopped part way; undo only what it did.
        if (!previous_.empty())
            std::filesystem::current_path(previous_);
        if (!directory_.empty())
            std::filesystem::remove_all(directory_);
    }

    static void write_file(const std::string& name, const std::string& content)
    {
        std::ofstream(name, std::ios::binary) << content;
    }

    static std::string read_file(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::set<std::string> names_in(const std::filesystem::path& directory)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.insert(entry.path().filename().string());
        return names;
    }

    // What search_directory reports, in its order, after checking its result.
    static std::vector<Found> search(const char* extension, SearchResult expected_result)
    {
        std::vector<FoundEntry> found{{"stale", false, false}};
        TextArena names;
        EXPECT_EQ(search_directory(Folder(), extension, found, names), expected_result) << extension;
        std::vector<Found> out;
        for (const FoundEntry& entry : found)
            out.emplace_back(entry.name, entry.hidden, entry.not_a_file);
        return out;
    }

    // Writes a whole sheet: 0, or -1 as soon as a step fails.
    static int write_sheet(const char* name, const char* text)
    {
        SheetFile sheet;
        if (begin_sheet(Folder(), name, sheet) != 0)
            return -1;
        const SheetCommit commit = commit_sheet(sheet, text);
        return commit == SheetCommit::written || commit == SheetCommit::unchanged ? 0 : -1;
    }

    // Checks that a sheet cannot even be begun under `name`.
    static void expect_begin_refused(const std::string& name)
    {
        SCOPED_TRACE(name);
        SheetFile sheet;
        EXPECT_EQ(begin_sheet(Folder(), name.c_str(), sheet), -1);
        EXPECT_EQ(sheet.handle, -1);
    }

    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

}  // namespace fixture
