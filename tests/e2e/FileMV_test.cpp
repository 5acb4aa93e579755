// The kit's text-file and error demonstrations in the built program, over real pipes.
#include <gtest/gtest.h>

#include <string>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Run_Program;
using test_support::Temp_Dir;

// The dialogue when each question gets just ENTER. Typed keys do not show up in it, since over a
// pipe the program's output holds its own text alone. The default file name is filled up with
// blanks to 12 characters.
const std::string Questions = "Demonstration of Scan function.\r\n\r\n"
                              "File to scan [Morvel.Doc  ]:  "
                              "String to search for [Strip]:  "
                              "Case Sensitive (Y/N) [Y]: ";
const std::string Pause = "\r\nPlease press ENTER to continue...";

// Where text first occurs in the documentation, its line ends left out, counted from 1.
long Position_In_Doc(std::string text, bool fold) {
    // The scan counts characters without line ends, so they are removed before searching. The
    // result is 1 for the first character and 0 when the text is absent, which the callers rule
    // out before using it.
    std::string characters;
    for (const char c : test_support::Read_File(MORVEL_DOC))
        if (c != '\n' && c != '\r') characters += c;
    // Only the letters a to z are folded, in both texts, so that the positions stay the same; text
    // is a copy and may be changed.
    if (fold) {
        for (auto& c : characters)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        for (auto& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    const auto at = characters.find(text);
    return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

class FileMV_Demonstration : public ::testing::Test {
  protected:
    // The default file name has no directory, so the documentation must lie in the working
    // directory of the run.
    void SetUp() override { dir.Write("Morvel.Doc", test_support::Read_File(MORVEL_DOC)); }

    // The demonstration's output after its introduction, which must be the one expected.
    std::string Dialogue(const std::string& input) {
        const auto run = Run_Program(MORVEL_DEMO_BINARY, {"FileMV"}, input, dir.Path());
        EXPECT_EQ(run.status, 0);
        const std::string intro = "\r\n\r\nText input/output to a file.\r\n\r\n";
        EXPECT_EQ(run.out.rfind("FileMV v1.00 ", 0), 0u) << Escaped(run.out);
        EXPECT_EQ(run.out.substr(64, intro.size()), intro);
        // The first 64 characters are the title line, of which just the beginning is compared. An
        // output that ends within the introduction gives an empty dialogue, so the caller's
        // comparison fails.
        return run.out.size() < 64 + intro.size() ? "" : run.out.substr(64 + intro.size());
    }

    Temp_Dir dir;
};

TEST_F(FileMV_Demonstration, enter_for_every_default_finds_the_word_in_the_documentation) {
    const long at = Position_In_Doc("Strip", false);
    ASSERT_GT(at, 0);
    // Three ENTERs take the defaults and the fourth ends the pause. A position found is printed
    // with a blank before it; the -1 of a missing file has its sign there.
    EXPECT_EQ(Escaped(Dialogue("\r\r\r\r")), Escaped(Questions + " " + std::to_string(at) + Pause));
}

TEST_F(FileMV_Demonstration, a_found_text_without_case) {
    dir.Write("notes.txt", "first line\r\nA door\r\n");
    // "first line" is characters 1 to 10, its line end is not counted, "A" is 11 and the blank 12,
    // so "door" begins at 13. The reply n makes DOOR match it.
    const std::string out = Dialogue("notes.txt\rDOOR\rn\r\r");
    EXPECT_EQ(Escaped(out), Escaped("Demonstration of Scan function.\r\n\r\n"
                                    "File to scan [Morvel.Doc  ]:  "
                                    "String to search for [Strip]:  "
                                    "Case Sensitive (Y/N) [Y]:  13" +
                                    Pause));
}

TEST_F(FileMV_Demonstration, a_missing_file_gives_minus_one) {
    // The name fits into 12 characters, so it is not cut, and the other questions are still asked
    // before the failure shows.
    EXPECT_EQ(Escaped(Dialogue("missing.txt\r\r\r\r")), Escaped(Questions + "-1" + Pause));
}

TEST_F(FileMV_Demonstration, a_file_name_reply_longer_than_12_characters_is_cut) {
    // The buffer holds 12 characters; the question reads one more (so a reply of exactly 12
    // takes its line end) and drops it; the rest of the reply answers the next question.
    const long at = Position_In_Doc("strip", true);
    ASSERT_GT(at, 0);
    // "Morvel.Doc" and two blanks fill the 12 places, the underscore is the character read and
    // dropped, and "strip" up to its ENTER answers the second question. N then asks for a search
    // without case, hence the folded position.
    EXPECT_EQ(Escaped(Dialogue("Morvel.Doc  _strip\rN\r\r")),
              Escaped(Questions + " " + std::to_string(at) + Pause));
}

TEST_F(FileMV_Demonstration, end_of_input_at_a_question_ends_through_the_report) {
    // The one ENTER answers the first question, so the input ends at the second.
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"FileMV"}, "\r", dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("String to search for [Strip]:  Exception never handled: end_error"),
              std::string::npos)
        << Escaped(run.out);
}

TEST(ErroMV_Demonstration, shows_the_unit_and_waits_for_enter) {
    Temp_Dir dir;
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {"ErroMV"}, "\r", dir.Path());
    EXPECT_EQ(run.status, 0);
    // Fatal, because substr(58) throws on a shorter output. The first 58 characters are the title
    // line, checked just for its beginning.
    ASSERT_GE(run.out.size(), 58u);
    EXPECT_EQ(run.out.rfind("ErroMV", 0), 0u);
    EXPECT_EQ(Escaped(run.out.substr(58)),
              Escaped("\r\n\r\nReports errors and exceptions.\r\n\r\nNo demonstration is "
                      "currently available.\r\nPlease press ENTER to continue..."));
}

TEST(Kit_Demonstrations, the_list_names_every_unit_with_one) {
    Temp_Dir dir;
    // Without a unit's name the program fails and lists the choices on standard error.
    const auto run = Run_Program(MORVEL_DEMO_BINARY, {}, "", dir.Path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("units: ConsMV ConsMVD ErroMV FileMV ScreMVD SessMV WC_Type"), std::string::npos)
        << run.err;
}

} // namespace
