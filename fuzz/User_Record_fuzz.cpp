// Any bytes as UserRec.Bin. A record that reads must write back as the file's first 733 bytes
// exactly, and list; everything else ends in one of the reader's own failures.
#include <cstddef>
#include <cstdint>

#include "bbsfiles/WC_Type.hpp"
#include "fuzz/Fuzz_Support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::Ends_Documented;
    fuzz_support::Put_File("UserRec.Bin", data, size);

    WC_Type::WC_User_Record record;
    const bool read = Ends_Documented([&] { WC_Type::Read_User_Record(record); },
                                      {"end_error", "numeric_error", "constraint_error"});
    if (read) {
        fuzz_support::Require(size >= 733, "a short record read");
        Ends_Documented([&] { WC_Type::Write_User_Record(record, "Back.Bin"); }, {});
        const std::string back = fuzz_support::File_Bytes("Back.Bin");
        fuzz_support::Require(back.size() == 733 &&
                                  back.compare(0, 733, reinterpret_cast<const char*>(data), 733) ==
                                      0,
                              "the record written back differs from the one read");
        // A length byte beyond its field's capacity reads, but cannot be listed.
        Ends_Documented([&] { WC_Type::Put_User_Record(record); }, {"constraint_error"});
    } else {
        fuzz_support::Require(record == WC_Type::WC_User_Record() || size >= 733,
                              "a short record changed the item");
    }
    fuzz_support::Discard_Output();
    return 0;
}
