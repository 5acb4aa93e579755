/*
 * Searches, copies, splits and reformats lang::Text values and converts them to and from numbers,
 * working by explicit index because a text's first index need not be 1. The larger operations are
 * built on the small ones: Split at a character finds its place with Locate and hands over to
 * Split at a position, which cuts with Copy; Parse_Between also pairs Locate with Copy. Guarded
 * wraps the operations that report their failures, while the parameter checks stand before it. An
 * index of 0 carries a meaning between them, "not found" from Locate and "up to the end" for Copy,
 * so callers turn it into something else before passing it on.
 */
#include "support/StriMV.hpp"

#include <algorithm>
#include <utility>

#include "lang/Images.hpp"
#include "lang/Literals.hpp"
#include "lang/Reals.hpp"
#include "lang/Text_IO.hpp"
#include "support/CharMV.hpp"

namespace StriMV {

lang::Unit Unit("StriMV");

namespace {

constexpr std::string_view Unknown_Error = "Unknown error";

// Runs the statements of a guarded operation: a failure is reported with the operation's
// location and then raised again unchanged. A failure of the report itself replaces it.
template <typename Body> auto Guarded(std::string_view location, Body&& body) {
    try {
        // Returning the call also works for a body without a result, so one template serves the
        // operations that yield a value and those that only change their arguments.
        return body();
    } catch (...) {
        ErroMV::Report(location, Unknown_Error);
        // A bare throw raises the caught object itself, so its kind and message reach the caller
        // intact.
        throw;
    }
}

// An Integer parameter: checked at the call, before any statement, so never reported.
int Integer_Parameter(int value) {
    lang::Range_Check(value, -32768, 32767, "StriMV");
    return value;
}

void Clear(lang::Text& str) {
    for (int i = str.First(); i <= str.Last(); ++i)
        str(i) = '\0';
}

} // namespace

void Start() {
    Unit.Start();
}

void Copy(lang::Text& destination, const lang::Text& source, int first, lang::Natural last) {
    Unit.Require();
    Integer_Parameter(first);
    Guarded("StriMV.Copy", [&] {
        const int l = last == 0 ? source.Last() : int(last);
        // Tested before the range checks, so an empty slice may start outside source: Split asks
        // for what follows a separator in the last place and gets a cleared destination.
        if (first > l) {
            Clear(destination);
            return;
        }
        const int count = l - first + 1;
        // Both ends of the slice, and its room, before anything changes.
        lang::Range_Check(first, source.First(), source.Last(), "StriMV");
        // With first checked as well, both ends lie inside source and the loop below cannot fail
        // halfway on a read.
        lang::Range_Check(l, source.First(), source.Last(), "StriMV");
        lang::Range_Check(count, 0, destination.Length(), "StriMV");
        // A destination indexed from below 1 has fewer places from 1 on than its length.
        lang::Range_Check(count, 0, destination.Last(), "StriMV");
        // Ascending order lets source and destination be the same text when first is 1 or more:
        // the place read, first + i - 1, is never behind the place written.
        for (int i = 1; i <= count; ++i)
            destination(i) = source(first + i - 1);
        for (int i = count + 1; i <= destination.Last(); ++i)
            destination(i) = '\0';
    });
}

// One pass over the text with a as the current answer, last as the lower end of a possible range
// and pending for an open "-". For "YN,0-9,,A-CX" and six answers: 1 gets Y and N, 2 the ten
// digits, 3 everything, 4 gets A, B, C and X, and 5 and 6 copy 4.
void Define_Valid_Answers(Answer_Sets& answers, const lang::Text& definition) {
    Unit.Require();
    Guarded("StriMV.Define_Valid_Answers", [&] {
        Char_Set full;
        full.fill(true);
        const std::string_view text = definition.View();
        if (text.find_first_not_of('\0') == std::string_view::npos) {
            std::fill(answers.begin(), answers.end(), full);
            return;
        }
        // Built beside answers, so a code above 127 found late in the definition leaves the
        // caller's sets as they were.
        Answer_Sets sets(answers.size(), Char_Set{});
        const auto count = static_cast<long long>(sets.size());
        long long a = 1; // the answer being defined
        int last = 0;    // the code last added to it; 0 when nothing was
        bool pending = false;
        const auto add = [&](int code) {
            lang::Range_Check(code, 0, 127, "StriMV");
            sets[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(code)] = true;
        };
        for (const char c : text) {
            if (c == ' ' || c == '\t' || c == '\0') continue;
            // The definition has more groups than there are answers; the rest is not looked at,
            // and sets is not indexed past its end.
            if (a == count + 1) break;
            // Through unsigned char a byte above 127 becomes 128 .. 255 instead of a negative
            // number, and add refuses it.
            const int code = static_cast<unsigned char>(c);
            if (c == ',') {
                if (last == 0) sets[static_cast<std::size_t>(a - 1)] = full;
                ++a;
                last = 0;
                // A range left open at the comma is dropped: "A-," accepts only A.
                pending = false;
            } else if (c == '-' && !pending) {
                // A second "-" in a row goes to the branch below as an ordinary character, so
                // "+--" is the range "+" to "-", codes 43 to 45.
                pending = true;
            } else {
                if (pending) {
                    // Without a character before the "-", last is 0 and the range starts at code
                    // 0. A range whose end is below its start adds nothing.
                    for (int from = last; from <= code; ++from)
                        add(from);
                    pending = false;
                } else {
                    add(code);
                }
                // The end of a range can start the next one: "A-C-E" goes on from C.
                last = code;
            }
        }
        // When the loop above stopped at a = count + 1, this one does not run, so the missing set
        // a is never read.
        for (long long after = a + 1; after <= count; ++after)
            sets[static_cast<std::size_t>(after - 1)] = sets[static_cast<std::size_t>(a - 1)];
        answers = std::move(sets);
    });
}

lang::Text Delete(const lang::Text& str, const lang::Text& chars) {
    Unit.Require();
    lang::Text result(str.First(), str.Length());
    // next never overtakes i, so the packed characters always fit in a result as long as str.
    int next = str.First();
    for (int i = str.First(); i <= str.Last(); ++i)
        if (chars.View().find(str(i)) == std::string_view::npos) result(next++) = str(i);
    return result;
}

lang::Text Image(lang::Long_Integer value, lang::Positive width, bool sign, bool zero_fill) {
    Unit.Require();
    return Guarded("StriMV.Image ( long_integer )", [&] {
        // The image has a place for the sign before its digits: 12345 takes six places, and this
        // is why the header's example is indexed 4 .. 6.
        const std::string img = lang::Integer_Image(value);
        const int n = static_cast<int>(img.size());
        const int w = std::max<int>(width, n);
        lang::Text buffer(1, w, ' ');
        if (sign) {
            for (int i = 0; i < n; ++i)
                buffer(w - n + 1 + i) = img[static_cast<std::size_t>(i)];
            // The minus is blanked beside the digits before the sign goes to place 1. When the
            // image fills the buffer both are the same place, and the other order would erase the
            // sign. -42 in 6 becomes "-   42", or "-00042" with zero fill.
            if (value < 0) buffer(w - n + 1) = ' ';
            buffer(1) = value < 0 ? '-' : '+';
        } else {
            // Starting at 1 leaves out the image's sign place.
            for (int i = 1; i < n; ++i)
                buffer(w - n + 1 + i) = img[static_cast<std::size_t>(i)];
        }
        if (zero_fill)
            for (int i = 1; i <= w; ++i)
                if (buffer(i) == ' ') buffer(i) = '0';
        if (width >= w) return buffer;
        // Cutting from the left also loses the sign put in place 1.
        lang::Text tail(w - width + 1, width);
        for (int i = tail.First(); i <= w; ++i)
            tail(i) = buffer(i);
        return tail;
    });
}

lang::Text Image(lang::Integer value, lang::Positive width, bool sign, bool zero_fill) {
    // Both forms share one path, so a failure here is reported under the Long_Integer operation's
    // name.
    return Image(static_cast<lang::Long_Integer>(value), width, sign, zero_fill);
}

bool Is_Integer(const lang::Text& str, lang::Long_Integer min, lang::Long_Integer max) {
    Unit.Require();
    const auto value = lang::Integer_Literal(str.View());
    // The value is tested for presence before it is read. The character test then refuses a text
    // holding blanks, for instance, even if Integer_Literal yields a value for it.
    return value && min <= *value && *value <= max &&
           str.View().find_first_not_of("+-0123456789") == std::string_view::npos;
}

lang::Natural Locate(char search_char, const lang::Text& str, int start) {
    Unit.Require();
    Integer_Parameter(start);
    return Guarded("StriMV.Locate ( Search_Char )", [&] {
        lang::Range_Check(start, 0, 32767, "StriMV");
        // A start beyond the last index gives 0 rather than a failure; Split and Parse_Between
        // rely on it when a separator stands in the last place.
        for (int i = start; i <= str.Last(); ++i)
            if (str(i) == search_char) return lang::Natural(i);
        return lang::Natural(0);
    });
}

lang::Positive Locate(const lang::Text& hunted_str, const lang::Text& str, int start) {
    Unit.Require();
    Integer_Parameter(start);
    return Guarded("StriMV.Locate ( Hunted_Str )", [&] {
        lang::Range_Check(start, 1, 32767, "StriMV");
        const int length = hunted_str.Length();
        for (int i = start; i <= str.Last(); ++i) {
            // A candidate too close to the end cannot match; nothing past the end is read.
            if (i > str.Last() - length + 1) break;
            bool equal = true;
            // Compared by offset, so hunted_str may be indexed from any number.
            for (int k = 0; k < length && equal; ++k)
                equal = str(i + k) == hunted_str(hunted_str.First() + k);
            if (equal) return lang::Positive(i);
        }
        // Widened before the addition, which therefore cannot overflow an int.
        return lang::Positive(static_cast<long long>(str.Last()) + 1);
    });
}

lang::Text Merge(const lang::Text& top, const lang::Text& bottom) {
    Unit.Require();
    return Guarded("StriMV.Merge", [&] {
        const long long first = std::min(top.First(), bottom.First());
        const long long last = std::max(top.Last(), bottom.Last());
        lang::Text result(lang::Checked_Cast<int>(first),
                          lang::Checked_Cast<int>(std::max(0LL, last - first + 1)));
        // bottom goes in first, so that top can replace it and a NUL in top lets it show through.
        for (int i = bottom.First(); i <= bottom.Last(); ++i)
            result(i) = bottom(i);
        for (int i = top.First(); i <= top.Last(); ++i)
            if (top(i) != '\0') result(i) = top(i);
        return result;
    });
}

void Fill(char with_char, lang::Text& str) {
    Unit.Require();
    for (int i = str.First(); i <= str.Last(); ++i)
        str(i) = with_char;
}

// Each round finds the end of one more field. In "a,b,c", field 1: round 0 gives start 1 and found
// 2, round 1 gives start 3 and found 4, and places 3 .. 3 are copied.
void Parse_Between(lang::Text& destination, char delimiter, int field, const lang::Text& source) {
    Unit.Require();
    Integer_Parameter(field);
    Guarded("StriMV.Parse_Between", [&] {
        lang::Range_Check(field, 0, 32767, "StriMV");
        int found = 0;
        int start = 1;
        for (int j = 0; j <= field; ++j) {
            start = found + 1;
            found = Locate(delimiter, source, start);
            // The end of source closes the last field like a delimiter. Beyond that field start is
            // found + 1 in every further round, which the test below sees as empty.
            if (found == 0) found = source.Last() + 1;
        }
        // An empty field must not reach Copy: if source begins with the delimiter, found - 1 is 0,
        // which Copy would take for the whole source.
        if (start > found - 1)
            Clear(destination);
        else
            Copy(destination, source, start, found - 1);
    });
}

void Parse_Range(const lang::Text& str, int start, lang::Natural& low, lang::Natural& high,
                 lang::Positive& stop) {
    Unit.Require();
    Integer_Parameter(start);
    bool in_number = false, done = false;
    lang::Integer first_number = 0, current = 0, second_number = 0;
    for (int i = start; i <= str.Last(); ++i) {
        stop = lang::Positive(i);
        const char c = str(i);
        if (CharMV::Is_Digit(c)) {
            // A number beyond Integer fails here. low and high are then unchanged, since they are
            // set only at the end, but stop has already moved.
            current = lang::Checked_Add<lang::Integer>(
                lang::Checked_Mul<lang::Integer>(10, current, "StriMV"),
                static_cast<lang::Integer>(c - '0'), "StriMV");
            if (!in_number && !done) in_number = true;
        } else if (done) {
            // With "5-10 " the blank ends the second number and high is 10. With "5--" no second
            // digits came, current is 0 and high is 5.
            second_number = std::max(first_number, current);
            break;
        } else if (in_number) {
            first_number = current;
            current = 0;
            in_number = false;
            done = true;
        }
    }
    low = lang::Natural(first_number);
    high = lang::Natural(second_number);
}

lang::Text Shift(const lang::Text& str, int count) {
    Unit.Require();
    Integer_Parameter(count);
    lang::Text result(str.First(), str.Length());
    for (int i = str.First(); i <= str.Last(); ++i) {
        // Widened so that i + count cannot overflow. "abcd" by 1 reads "bcd" and a NUL, by -1 a
        // NUL and "abc".
        const long long from = static_cast<long long>(i) + count;
        if (from >= str.First() && from <= str.Last()) result(i) = str(static_cast<int>(from));
    }
    return result;
}

void Show_Valid_Answers(const Answer_Sets& answers) {
    Unit.Require();
    auto& output = lang::Standard_Output();
    for (std::size_t a = 0; a < answers.size(); ++a) {
        output.Put_Line("Answer " + lang::Integer_Image(static_cast<long long>(a) + 1));
        for (int code = 0; code < 128; ++code) {
            std::string line = "  ";
            line += static_cast<char>(code);
            line += answers[a][static_cast<std::size_t>(code)] ? "TRUE" : "FALSE";
            output.Put_Line(line);
        }
    }
}

void Split(lang::Text& left, lang::Text& right, const lang::Text& source, lang::Natural position) {
    Unit.Require();
    Guarded("StriMV.Split(natural)", [&] {
        if (position == 0) {
            // A range of one value: the lengths must be equal, checked before left is cleared.
            lang::Range_Check(right.Length(), source.Length(), source.Length(), "StriMV");
            Clear(left);
            for (int i = 0; i < source.Length(); ++i)
                right(right.First() + i) = source(source.First() + i);
            return;
        }
        // For position 1 the slice would end at 0, and Copy would put all of source into left.
        if (position == 1)
            Clear(left);
        else
            Copy(left, source, 1, lang::Natural(position - 1));
        // Position 32767 would need 32768 here; that fails inside the guard, so it is reported,
        // and left has already been written.
        Copy(right, source, Integer_Parameter(position + 1), 0);
    });
}

void Split(lang::Text& left, lang::Text& right, const lang::Text& source, char separator,
           int occurrence) {
    Unit.Require();
    Integer_Parameter(occurrence);
    Guarded("StriMV.Split(character)", [&] {
        int pos = 0;
        for (int n = 1; n <= occurrence; ++n) {
            pos = Locate(separator, source, pos + 1);
            // Going on from 0 would search from place 1 again and count the same separators twice.
            if (pos == 0) break;
        }
        // One past the end makes the position form put everything in left and nothing in right.
        if (pos == 0) pos = source.Last() + 1;
        Split(left, right, source, lang::Natural(pos));
    });
}

lang::Text Squeeze(const lang::Text& str) {
    Unit.Require();
    lang::Text result(str.First(), str.Length(), ' ');
    int next = 1;
    for (int i = str.First(); i <= str.Last(); ++i)
        if (const char c = str(i); c != ' ' && c != '\t' && c != '\0') result(next++) = c;
    return result;
}

lang::Text Strip(const lang::Text& str) {
    Unit.Require();
    int last = str.Last();
    // The bound is tested first, so a text of blanks alone is never read below its first index.
    while (last >= str.First() && (str(last) == '\0' || str(last) == '\t' || str(last) == ' '))
        --last;
    if (last < str.First()) return lang::Text(1, 0);
    lang::Text result(str.First(), last - str.First() + 1);
    for (int i = str.First(); i <= last; ++i)
        result(i) = str(i);
    return result;
}

lang::Text To_Upper(const lang::Text& str) {
    Unit.Require();
    lang::Text result(str.First(), str.Length());
    for (int i = str.First(); i <= str.Last(); ++i)
        result(i) = CharMV::To_Upper(str(i));
    return result;
}

void Value(ErroMV::Error_Kind& error, lang::Integer& number, const lang::Text& str) {
    Unit.Require();
    error = ErroMV::Error_Kind::OK;
    const auto value = lang::Integer_Literal(str.View());
    // The range is tested on the wide value, before the cast could cut it.
    if (!value || *value < -32768 || *value > 32767) {
        error = ErroMV::Error_Kind::ERROR_CONSTRAINT;
        return;
    }
    number = static_cast<lang::Integer>(*value);
}

double Value(const lang::Text& str) {
    Unit.Require();
    const auto value = lang::Real_Literal(str.View());
    if (!value) throw lang::Data_Error("no real literal", lang::Place_In("StriMV"));
    return *value;
}

} // namespace StriMV
