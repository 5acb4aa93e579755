// Any byte stream into the direct console's line editor, with any capacity, line after line
// until the input ends. Each line holds at most capacity - 1 bytes, all of them 32 .. 126; the
// echo, played back as a screen would, shows exactly the stored line; the end of the input is
// the end fault and nothing else.
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "fuzz/Fuzz_Support.hpp"
#include "platform/Keyboard.hpp"

namespace {

// What a terminal shows on the line being edited after the echo; false when the echo holds
// anything the editor never sends, or erases more than is there.
bool Play_Echo(const std::string& echo, std::string& shown) {
    shown.clear();
    for (std::size_t i = 0; i < echo.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(echo[i]);
        if (byte >= 32 && byte <= 126) {
            shown.push_back(static_cast<char>(byte));
        } else if (byte == '\a') {
        } else if (byte == '\b') {
            if (echo.compare(i, 3, "\b \b") != 0 || shown.empty()) return false;
            shown.pop_back();
            i += 2;
        } else if (byte == '\r') {
            return i + 1 == echo.size(); // the ENTER, last of all
        } else {
            return false;
        }
    }
    return true; // the input ended inside the line
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::Require;
    static fuzz_support::Memory_File input, echo;
    FuzzedDataProvider provider(data, size);
    const int capacity = provider.ConsumeIntegralInRange(-2, 300);
    input.Load(provider.ConsumeRemainingBytesAsString());

    platform::Keyboard keyboard(input.Fd(), echo.Fd());
    const std::size_t room = capacity > 1 ? static_cast<std::size_t>(capacity - 1) : 0;
    echo.Load("");
    std::size_t echo_seen = 0; // the echo of the lines before this one
    for (;;) {
        std::string typed = "left over";
        const platform::Fault fault = keyboard.Read_Line(typed, capacity);
        Require(fault == platform::Fault::None || fault == platform::Fault::End,
                "a line ended in a fault other than the end");
        Require(typed.size() <= room, "line longer than capacity - 1");
        for (const char c : typed)
            Require(c >= 32 && c <= 126, "line holds a byte outside 32 .. 126");
        const std::string shown_echo = echo.Contents(echo_seen);
        echo_seen += shown_echo.size();
        std::string shown;
        Require(Play_Echo(shown_echo, shown) && shown == typed, "echo does not show the line");
        Require((fault == platform::Fault::None) ==
                    (!shown_echo.empty() && shown_echo.back() == '\r'),
                "a line ended without its CR, or an end after one");
        if (fault == platform::Fault::End) break;
    }
    return 0;
}
