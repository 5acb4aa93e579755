// Any byte stream into the direct console's key reader, key after key until the input ends,
// as bytes and (the first byte odd) as the UTF-8 of a terminal that sends it, with reports
// expected late. Each key is printable or CR, its echo is exactly that key, and the end of the
// input is the end fault and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/Fuzz_Support.hpp"
#include "door/ScreMVD.hpp"
#include "platform/Keyboard.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::Require;
    static fuzz_support::Memory_File input, echo;
    input.Load(std::string_view(reinterpret_cast<const char*>(data), size));

    echo.Load("");
    platform::Keyboard keyboard(input.Fd(), echo.Fd());
    if (size > 0 && data[0] % 2 == 1) {
        keyboard.Set_Character_Decoder(&ScreMVD::Cp437_Of);
        keyboard.Drop_Late_Reports(2);
    }
    for (std::size_t keys = 0;; ++keys) {
        Require(keys <= size, "more keys than bytes");
        char key = 0;
        const platform::Fault fault = keyboard.Read_Key(key);
        Require(fault == platform::Fault::None || fault == platform::Fault::End,
                "a key ended in a fault other than the end");
        const std::string echoed = echo.Contents(keys);
        if (fault == platform::Fault::End) {
            Require(echoed.empty(), "echo at the end of input");
            break;
        }
        Require(key == '\r' || (key >= 32 && key <= 126), "a key outside 32 .. 126 and CR");
        Require(echoed == std::string(1, key), "echo is not the key");
    }
    return 0;
}
