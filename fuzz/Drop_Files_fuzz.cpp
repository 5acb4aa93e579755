// Any bytes as each of the drop files: read to a session or refused as no drop file of that
// name (data_error), never anything else; a value that was given has its line, and no line is
// past the file's end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/SessMV.hpp"
#include "fuzz/Fuzz_Support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the file, the rest is its content.
    static constexpr std::string_view Names[] = {"DOOR.SYS",   "door32.sys",   "DORINFO1.DEF",
                                                 "chain.txt",  "CALLINFO.BBS", "SFDOORS.DAT",
                                                 "BBSDEV.DRP", "dorinfoa.def"};
    const std::string_view name = Names[data[0] % (sizeof Names / sizeof Names[0])];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    SessMV::Session session;
    const bool read = fuzz_support::Ends_Documented(
        [&] { session = SessMV::Parse_Drop_File(name, bytes); }, {"data_error"});
    if (!read) return 0;
    std::size_t lines = 0;
    for (const char c : bytes.substr(0, bytes.find('\x1a')))
        lines += c == '\n' || c == '\r' ? 1 : 0;
    auto check = [&](const SessMV::Origin& origin, bool given) {
        fuzz_support::Require(!given || origin.line >= 1, "a value given without its line");
        fuzz_support::Require(origin.line <= static_cast<int>(lines) + 1, "a line past the end");
    };
    check(session.alias.origin, session.alias.value.has_value());
    check(session.real_name.origin, session.real_name.value.has_value());
    check(session.level.origin, session.level.value.has_value());
    check(session.node.origin, session.node.value.has_value());
    check(session.minutes_left.origin, session.minutes_left.value.has_value());
    check(session.connection.origin, session.connection.value.has_value());
    fuzz_support::Require(!session.minutes_left.value || *session.minutes_left.value >= 0,
                          "a negative time left");
    return 0;
}
