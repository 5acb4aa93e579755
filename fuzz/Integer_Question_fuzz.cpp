// The integer question over any replies, for each of the kit's five integer types, with any
// bounds, default and width. Replies come from a console of the target's own, so each answer
// can be judged: the value returned lies in Min .. Max and is the last reply read as a literal,
// or the default after an empty one; a reply that is no literal of the type, or lies outside the
// bounds, gets its message and the question again. Some inputs ask the real direct console
// instead, with the bytes as its keyboard: a value in range, or end_error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

#include "console/InteMVD.hpp"
#include "fuzz/Fuzz_Support.hpp"
#include "lang/Failures.hpp"
#include "lang/Literals.hpp"
#include "platform/Keyboard.hpp"

namespace {

using fuzz_support::Require;

fuzz_support::Memory_File* keyboard_input = nullptr;

// Replies handed out one by one; when they run out the input has ended.
struct Scripted_Console {
    static inline std::vector<std::string> replies;
    static inline std::size_t next = 0;
    static inline int questions = 0;
    static inline std::vector<std::string> messages;
    static inline int asked_width = 0;

    static void Put(std::string_view) { ++questions; }
    static void Put_Line(std::string_view text) { messages.emplace_back(text); }
    static std::string Read_Reply(int width) {
        asked_width = width;
        if (next == replies.size()) throw lang::End_Error();
        return replies[next++];
    }
};

template <typename Int> Int Make(long long value) {
    if constexpr (requires { Int::First; })
        return Int(value);
    else
        return static_cast<Int>(value);
}

template <typename Int> void Scripted(FuzzedDataProvider& input) {
    constexpr long long first = InteMVD::Bounds<Int>::First, last = InteMVD::Bounds<Int>::Last;
    const Int min = Make<Int>(input.ConsumeIntegralInRange(first, last));
    const Int max = Make<Int>(input.ConsumeIntegralInRange(first, last));
    const Int default_value = Make<Int>(input.ConsumeIntegralInRange(first, last));
    const int width = input.ConsumeIntegralInRange(-1, 40);
    Scripted_Console::replies.clear();
    while (input.remaining_bytes() > 0)
        Scripted_Console::replies.push_back(input.ConsumeRandomLengthString(24));
    Scripted_Console::next = 0;
    Scripted_Console::questions = 0;
    Scripted_Console::messages.clear();

    Int answer{};
    const auto ask = [&] {
        answer =
            InteMVD::Ask_Integer_On<Scripted_Console>("How many? ", default_value, min, max, width);
    };
    const bool answered = width < 1 ? fuzz_support::Ends_Documented(ask, {"constraint_error"})
                                    : fuzz_support::Ends_Documented(ask, {"end_error"});
    if (width < 1) {
        Require(!answered && Scripted_Console::questions == 0,
                "a width outside 1 .. 32767 was not refused before the question");
        return;
    }
    Require(Scripted_Console::asked_width == width || Scripted_Console::next == 0,
            "the reply was read with another width");
    Require(Scripted_Console::questions == static_cast<int>(Scripted_Console::next) + !answered,
            "not one question per reply");
    Require(Scripted_Console::messages.size() + answered == Scripted_Console::next,
            "a refused reply without its one message, or a message for an accepted one");
    if (!answered) return;
    const long long value = static_cast<long long>(answer);
    Require(value >= static_cast<long long>(min) && value <= static_cast<long long>(max),
            "an answer outside Min .. Max");
    const std::string& reply = Scripted_Console::replies[Scripted_Console::next - 1];
    Require(reply.empty() ? value == static_cast<long long>(default_value)
                          : lang::Integer_Literal(reply) == value,
            "the answer is neither the reply nor the default");
}

template <typename Int> void Direct(FuzzedDataProvider& input) {
    constexpr long long first = InteMVD::Bounds<Int>::First, last = InteMVD::Bounds<Int>::Last;
    const Int min = Make<Int>(input.ConsumeIntegralInRange(first, last));
    const Int max = Make<Int>(input.ConsumeIntegralInRange(first, last));
    const Int default_value = Make<Int>(input.ConsumeIntegralInRange(first, last));
    const int width = input.ConsumeIntegralInRange(1, 40);
    // A few replies' worth: every byte is several system calls, and the scripted questions
    // judge the answers more closely anyway.
    keyboard_input->Load(
        input.ConsumeBytesAsString(std::min<std::size_t>(input.remaining_bytes(), 64)));
    platform::Standard_Keyboard().Forget_Input();
    Int answer{};
    if (fuzz_support::Ends_Documented(
            [&] { answer = InteMVD::Ask_Integer("How many? ", default_value, min, max, width); },
            {"end_error"}))
        Require(static_cast<long long>(answer) >= static_cast<long long>(min) &&
                    static_cast<long long>(answer) <= static_cast<long long>(max),
                "an answer outside Min .. Max");
}

template <typename Int> void Ask(FuzzedDataProvider& input, bool direct) {
    direct ? Direct<Int>(input) : Scripted<Int>(input);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Start();
    keyboard_input = fuzz_support::Standard_Input_In_Memory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool direct = input.ConsumeIntegralInRange(0, 7) == 0;
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        Ask<lang::Natural>(input, direct);
        break;
    case 1:
        Ask<lang::Positive>(input, direct);
        break;
    case 2:
        Ask<lang::Integer>(input, direct);
        break;
    case 3:
        Ask<lang::Long_Integer>(input, direct);
        break;
    default:
        Ask<lang::Byte_Integer>(input, direct);
        break;
    }
    fuzz_support::Discard_Output();
    return 0;
}
