#include <gtest/gtest.h>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

TEST(Gate_Help, writes_banner_and_help_only) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", std::string(733, '\0'));
    const auto run = Run_Program(TOLLVANE_BINARY, {"/?", "25"}, "", dir.Path());
    const std::string expected =
        "Tollvane v1.10\n\r"
        "\n\r"
        "Tollvane [Cost...]\n\r"
        "\n\r"
        "If you enter more than one Cost, it will vary by day of the week.\n\r"
        "For days of the week not entered, the last Cost will be used.\n\r"
        "The following example makes the door free except Sunday:\n\r"
        "Tollvane 1 0.\n\r";
    EXPECT_EQ(Escaped(run.out), Escaped(expected));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("UserRec.Bin"), std::string(733, '\0'));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

} // namespace
