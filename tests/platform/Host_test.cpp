/*
 * Checks that the command words leave out the program name, stop at thirty and keep blanks and
 * empty words.
 */
#include "platform/Host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Command_Words, are_the_arguments_after_the_name_and_at_most_thirty) {
    std::vector<std::string> storage = {"tollvane"};
    for (int i = 1; i <= 35; ++i) storage.push_back(std::to_string(i));
    storage.push_back("with blank");
    std::vector<const char*> argv;
    // The pointers are taken only once storage is complete, because its growth could move the
    // strings.
    for (const auto& word : storage) argv.push_back(word.c_str());

    const auto words = platform::Command_Words(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(words.size(), 30u);
    EXPECT_EQ(words.front(), "1");
    EXPECT_EQ(words.back(), "30");

    const char* const quoted[] = {"tollvane", "a b", ""};
    EXPECT_EQ(platform::Command_Words(3, quoted), (std::vector<std::string>{"a b", ""}));
    // A count of 1 leaves only the name.
    EXPECT_TRUE(platform::Command_Words(1, quoted).empty());
}

} // namespace
