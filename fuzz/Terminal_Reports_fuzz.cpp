// Any bytes through the reader of a terminal's cursor-position reports: every byte comes out
// once, in order, either as a key or inside a report, exactly where a plain scan from each ESC
// finds ESC [ row ; column R (one to four digits each); no report is ever left among the keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/Fuzz_Support.hpp"
#include "platform/Keyboard.hpp"

namespace {

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of a report that begins at at, or 0.
std::size_t Report_At(std::string_view bytes, std::size_t at, int& row, int& column) {
    std::size_t i = at;
    if (i + 1 >= bytes.size() || bytes[i] != '\x1b' || bytes[i + 1] != '[') return 0;
    i += 2;
    auto number = [&](int& into) {
        into = 0;
        std::size_t digits = 0;
        while (i < bytes.size() && Digit(bytes[i]) && digits < 5) {
            into = into * 10 + (bytes[i] - '0');
            ++i;
            ++digits;
        }
        return digits >= 1 && digits <= 4;
    };
    if (!number(row) || i >= bytes.size() || bytes[i] != ';') return 0;
    ++i;
    if (!number(column) || i >= bytes.size() || bytes[i] != 'R') return 0;
    return i + 1 - at;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::Report_Reader reader;
    std::string keys;
    std::vector<std::pair<int, int>> reports;
    for (const char c : bytes) {
        switch (reader.Feed(static_cast<unsigned char>(c))) {
        case platform::Report_Reader::Step::Held:
            break;
        case platform::Report_Reader::Step::Report:
            reports.emplace_back(reader.Row(), reader.Column());
            break;
        case platform::Report_Reader::Step::Keys:
            keys += reader.Take_Keys();
            break;
        }
    }
    keys += reader.Take_Held();

    std::string expected_keys;
    std::vector<std::pair<int, int>> expected_reports;
    for (std::size_t i = 0; i < bytes.size();) {
        int row = 0, column = 0;
        if (const std::size_t length = Report_At(bytes, i, row, column); length > 0) {
            expected_reports.emplace_back(row, column);
            i += length;
        } else {
            expected_keys += bytes[i++];
        }
    }
    fuzz_support::Require(keys == expected_keys, "keys lost, added or moved");
    fuzz_support::Require(reports == expected_reports, "reports not where a plain scan finds them");
    return 0;
}
