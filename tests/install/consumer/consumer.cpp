// Writes a caller's record in the current directory, reads it back, lists it and says on the
// direct console whether the balance survived the trip. "consumer conferences" lists the
// ConfDesc.Dat of the current directory instead; "consumer session DOOR-WORDS..." greets the
// caller its drop file names, with the minutes left.
#include <string>
#include <vector>

#include "bbsfiles/WC_Type.hpp" // WC_User_Record, Write_User_Record, List_Conferences, ...
#include "console/ConsMVD.hpp"  // Put_Line
#include "console/TextMVD.hpp"  // Put_Line of a text
#include "door/SessMV.hpp"      // Read_Session, Parse_Door_Words, Minutes_Left
#include "kit/Morvel.hpp"       // Morvel::Run

int main(int argc, char** argv) {
    return Morvel::Run(argc, argv, [](const std::vector<std::string>& words) {
        if (!words.empty() && words[0] == "session") {
            const auto session = SessMV::Read_Session(
                SessMV::Parse_Door_Words(std::vector<std::string>(words.begin() + 1, words.end())));
            const std::string name =
                session.alias.value.value_or(session.real_name.value.value_or("caller"));
            TextMVD::Put_Line(session.format + ": Hello, " + name + ": " +
                              std::to_string(SessMV::Minutes_Left(session).value_or(0)) +
                              " minutes left");
            return 0;
        }
        if (!words.empty() && words[0] == "conferences") {
            WC_Type::List_Conferences();
            return 0;
        }
        constexpr auto balance = WC_Type::WC_Long_Integer{1234};
        WC_Type::WC_User_Record record;
        record.SubscriptionBalance = balance;
        WC_Type::Write_User_Record(record, "UserRec.Bin");

        WC_Type::WC_User_Record back;
        WC_Type::Read_User_Record(back);
        WC_Type::Put_User_Record(back);
        ConsMVD::Put_Line(back.SubscriptionBalance == balance);
        return 0;
    });
}
