/*
 * Splits command texts into fixed-length words and tests characters against sets held as plain
 * texts. Start fills the shared sets, and Trim depends on White_Space being filled. Extract_Words
 * walks the text with one position that never passes the last character.
 */
#include "support/TypeMV.hpp"

#include "support/StriMV.hpp"

namespace TypeMV {

lang::Unit Unit("TypeMV");
lang::Text Stop_Chars;
lang::Text Break_Chars;
lang::Text White_Space;

void Start() {
    Stop_Chars = lang::Text::From("!");
    Break_Chars = lang::Text::From(",");
    // Code c stands at index c + 1, so the blank is at 33.
    White_Space = lang::Text(1, 33);
    for (int code = 0; code <= 32; ++code)
        White_Space(code + 1) = static_cast<char>(code);
    Unit.Start();
}

lang::Text Delete(const lang::Text& str, const lang::Text& chars) {
    Unit.Require();
    return StriMV::Delete(str, chars);
}

bool Is_In(char c, const lang::Text& set) {
    Unit.Require();
    return set.View().find(c) != std::string_view::npos;
}

lang::Text Trim(const lang::Text& str) {
    Unit.Require();
    int last = str.Last();
    while (last >= str.First() && Is_In(str(last), White_Space))
        --last;
    // A text of white space alone ends with last 0 and gives an empty result.
    lang::Text result(1, last);
    for (int i = 1; i <= last; ++i)
        result(i) = str(i);
    return result;
}

void Extract_Words(Word_List& words, const lang::Text& text, const lang::Text& stop_chars,
                   const lang::Text& break_chars, const lang::Text& separators) {
    Unit.Require();
    int pos = 1;
    // Stands before the entries are reset, so an empty text leaves words as they were.
    lang::Range_Check(pos, text.First(), text.Last(), "TypeMV");
    for (auto& word : words)
        word = lang::Text(1, Word_Length);

    const int last = text.Last();
    for (auto& word : words) {
        // Separators before the word.
        while (Is_In(text(pos), separators)) {
            // Returning at the last character keeps text(pos) valid; later entries stay NUL.
            if (pos == last) return;
            ++pos;
        }
        // The word itself, up to 79 characters.
        bool rest_of_token = false;
        for (int place = 1; !rest_of_token;) {
            const char c = text(pos);
            if (Is_In(c, stop_chars)) return;
            if (Is_In(c, break_chars)) {
                if (pos == last) return;
                // The skipping loop below starts after the break character: "say,hello world" with
                // "," as break gives "say" and "world".
                ++pos;
                break;
            }
            if (Is_In(c, separators)) break;
            word(place) = c;
            if (pos == last) return;
            ++pos;
            // The 79th character is stored and passed before the loop ends.
            if (place == Word_Length)
                rest_of_token = true;
            else
                ++place;
        }
        // What is left of the token, up to the next break, separator or stop.
        for (;;) {
            const char c = text(pos);
            if (Is_In(c, stop_chars)) return;
            if (Is_In(c, break_chars) || Is_In(c, separators)) break;
            if (pos == last) return;
            ++pos;
        }
    }
}

} // namespace TypeMV
