// Messages that go to a walk: out of memory is the one failure a message
// swallows; any other exception passes through, so that a fault shows.
#include "app/messages.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

void collect(void* to, std::string_view line)
{
    static_cast<std::string*>(to)->append(line);
}

void run_short(void*, std::string_view)
{
    throw std::bad_alloc();
}

void break_down(void*, std::string_view)
{
    throw std::logic_error("a fault");
}

TEST(Messages, OutOfMemoryIsSaidWithThePrefixAndMarked)
{
    std::string said;
    const Messages messages{collect, &said, "Bo/Live: "};
    print_message(messages, "Failed to open '%s'\n", "a.mpc");
    EXPECT_FALSE(messages.ran_short);
    print_out_of_memory(messages);
    EXPECT_EQ(said, "Bo/Live: Failed to open 'a.mpc'\nBo/Live: Memory allocation failed.\n");
    EXPECT_TRUE(messages.ran_short);
}

TEST(Messages, OnlyRunningOutOfMemoryIsSwallowed)
{
    const Messages short_of_memory{run_short, nullptr, "a: "};
    EXPECT_NO_THROW(print_message(short_of_memory, "Done.\n"));
    const Messages faulty{break_down, nullptr, "a: "};
    EXPECT_THROW(print_message(faulty, "Done.\n"), std::logic_error);
}

}  // namespace
