// Writes a caller's record in the current directory, reads it back, lists it and says on the
// direct console whether the balance survived the trip.
#include "bbsfiles/WC_Type.hpp"
#include "console/ConsMVD.hpp"
#include "kit/Morvel.hpp"
#include "lang/Report.hpp"
#include "platform/Host.hpp"

int main() {
    platform::Initialize();
    return lang::Run_Main([] {
        Morvel::Start_Units();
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
