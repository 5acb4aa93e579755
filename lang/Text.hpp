// Text: characters with a first and a last index, every index checked.
#pragma once

#include <string>
#include <string_view>

#include "lang/Failures.hpp"
#include "lang/Integers.hpp"

namespace lang {

class Text {
  public:
    Text() = default;
    // Length characters of fill, indexed from first.
    Text(int first, int length, char fill = '\0')
        : first_(first), chars_(static_cast<std::size_t>(length > 0 ? length : 0), fill) {}
    // The characters of s, indexed from 1.
    static Text From(std::string_view s) {
        Text t(1, static_cast<int>(s.size()));
        t.chars_.assign(s);
        return t;
    }

    int First() const { return first_; }
    int Last() const { return first_ + Length() - 1; }
    int Length() const { return static_cast<int>(chars_.size()); }
    bool Empty() const { return chars_.empty(); }

    char& operator()(int index) { return chars_[Offset(index)]; }
    char operator()(int index) const { return chars_[Offset(index)]; }

    std::string_view View() const { return chars_; }
    const std::string& Str() const { return chars_; }

    bool operator==(const Text& other) const = default;

  private:
    // One unsigned compare covers both bounds (an index below first wraps to a huge offset);
    // the failure is built out of line.
    std::size_t Offset(int index) const {
        const auto offset = static_cast<std::size_t>(static_cast<long long>(index) - first_);
        if (offset >= chars_.size()) [[unlikely]]
            Raise_Range_Error(index, first_, Last(), {}, std::source_location::current());
        return offset;
    }

    int first_ = 1;
    std::string chars_;
};

} // namespace lang
