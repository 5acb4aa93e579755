// Makes and shows sample caller records, for trying the gate out.
//   tollvane-record make FILE CENTS   a record for "Sample Caller" with that balance
//   tollvane-record show FILE         the record's balance (FILE must be named UserRec.Bin, the
//                                     one name the record reader knows)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "bbsfiles/WC_Type.hpp"
#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Literals.hpp"

namespace {

void Set(WC_Type::WC_String& field, std::string_view text) {
    field(0) = static_cast<WC_Type::Byte>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        field(static_cast<int>(i) + 1) = static_cast<WC_Type::Byte>(text[i]);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tollvane-record make FILE CENTS\n       tollvane-record show FILE\n");
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::filesystem::path file = argv[2];
    try {
        Morvel::Start_Units();
        if (command == "make" && argc == 4) {
            const auto cents = lang::Integer_Literal(argv[3]);
            if (!cents || *cents < 0) return Usage();
            WC_Type::WC_User_Record record;
            Set(record.Name, "Sample Caller");
            Set(record.From, "Springfield");
            Set(record.City, "Springfield");
            Set(record.Password, "sesame");
            record.SubscriptionBalance = static_cast<WC_Type::WC_Long_Integer>(*cents);
            WC_Type::Write_User_Record(record, file.string());
            return 0;
        }
        if (command == "show" && argc == 3) {
            // The record reader takes UserRec.Bin from the current directory.
            if (file.filename() != "UserRec.Bin") {
                std::fprintf(stderr,
                             "tollvane-record: only a file named UserRec.Bin can be shown\n");
                return 64;
            }
            const auto here = std::filesystem::current_path();
            std::filesystem::current_path(file.has_parent_path() ? file.parent_path() : here);
            WC_Type::WC_User_Record record;
            WC_Type::Read_User_Record(record);
            std::filesystem::current_path(here);
            const auto cents = static_cast<long>(record.SubscriptionBalance);
            std::printf("balance %ld cents ($%ld.%02ld)\n", cents, cents / 100, cents % 100);
            return 0;
        }
        return Usage();
    } catch (const lang::Failure& failure) {
        std::fprintf(stderr, "tollvane-record: %s %s\n", std::string(failure.Kind()).c_str(),
                     failure.Where().c_str());
    } catch (const std::filesystem::filesystem_error& error) {
        std::fprintf(stderr, "tollvane-record: %s\n", error.what());
    }
    return 1;
}
