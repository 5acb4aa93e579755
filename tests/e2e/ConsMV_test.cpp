// The standard-console dialogue in the built programs, over a real pipe and pseudo-terminal.
#include <gtest/gtest.h>

#include <string>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

TEST(ConsMV_Demonstration, on_a_pipe_shows_the_unit_and_waits_for_enter) {
    Temp_Dir dir;
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"ConsMV"}, "\r\n", dir.Path());
    EXPECT_EQ(run.status, 0);
    const std::string tail = "\r\n\r\nNo demonstration is currently available.\r\n"
                             "Please press ENTER to continue...";
    ASSERT_GE(run.out.size(), 64u + tail.size());
    EXPECT_EQ(run.out.rfind("ConsMV v1.01", 0), 0u) << Escaped(run.out);
    EXPECT_EQ(Escaped(run.out.substr(run.out.size() - tail.size())), Escaped(tail));
    EXPECT_NE(run.out.find("\r\n\r\nText input/output via the standard console.\r\n"),
              std::string::npos)
        << Escaped(run.out);
}

TEST(ConsMV_Demonstration, end_of_input_at_the_pause_ends_through_the_report) {
    Temp_Dir dir;
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"ConsMV"}, "", dir.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Please press ENTER to continue...Exception never handled: end_error"),
              std::string::npos)
        << Escaped(run.out);
}

} // namespace
