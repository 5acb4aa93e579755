/*
 * Asks questions and moves booleans, integers and floats as text over standard input and output.
 * The questions write through Put_Text and take a whole reply with Read, while the two stream
 * forms of the float Get work character by character through Get_From, which has to give a
 * character back. The public operations other than Start pass Unit.Require, directly or in the
 * function they forward to, so Start comes first. Out parameters are assigned only after a reply
 * is accepted, so a failed read leaves them alone.
 */
#include "console/ConsMV.hpp"

#include <optional>

#include "console/ConsMVD.hpp"
#include "console/InteMVD.hpp"
#include "console/TextMVD.hpp"
#include "lang/Images.hpp"
#include "lang/Reals.hpp"
#include "lang/Text_IO.hpp"
#include "support/CharMV.hpp"
#include "support/StriMV.hpp"

namespace ConsMV {

lang::Unit Unit("ConsMV");
std::string Identification;
std::string Description;

namespace {

void Put_Text(std::string_view text) {
    lang::Standard_Output().Put(text);
}

void Put_Text_Line(std::string_view text) {
    lang::Standard_Output().Put_Line(text);
}

// A reply of up to room characters; see lang::Get_Standard_Line.
std::string Read(std::size_t room) {
    return lang::Get_Standard_Line(room);
}

// Standard input and output as the integer question talks through them.
struct Standard_Console {
    static void Put(std::string_view text) { Put_Text(text); }
    static void Put_Line(std::string_view text) { Put_Text_Line(text); }
    // Ask_Integer_On has held width to 1 .. 32767 before it calls this, so the cast cannot turn a
    // negative width into a huge room.
    static std::string Read_Reply(int width) { return Read(static_cast<std::size_t>(width)); }
};

template <typename Int>
void Ask(Int& item, std::string_view prompt, Int default_value, Int min, Int max, int width) {
    Unit.Require();
    item = InteMVD::Ask_Integer_On<Standard_Console>(prompt, default_value, min, max, width);
}

// Characters of the standard input, and of a text file, as the float Get reads them.
struct Standard_Source {
    char Get_Char(bool& line_end) { return lang::Get_Standard_Char(line_end); }
    void Give_Back() { lang::Give_Back_Standard_Char(); }
};
// Holds a reference, so the copy that Get_From takes by value still advances the caller's file.
struct File_Source {
    lang::Input_Text_File& file;
    char Get_Char(bool& line_end) { return file.Get_Char(line_end); }
    void Give_Back() { file.Give_Back(); }
};

// Longer runs are cut here: no real literal needs more, and the rest stays in the input.
constexpr std::size_t Longest_Run = 255;

// The value of text when it is one real literal followed by blanks only.
std::optional<Long_Float> Whole_Literal(std::string_view text) {
    // Real_Literal may stop before the end of text and reports in used how far it got, so the tail
    // is checked here. For "2.5  " used is 3 and only blanks follow; for "2.5 x" the search from 3
    // finds the x and the text is refused. A tab in the tail refuses it too.
    std::size_t used = 0;
    const auto value = lang::Real_Literal(text, &used);
    if (!value || text.find_first_not_of(' ', used) != std::string_view::npos) return std::nullopt;
    return value;
}

// Width 0: the run that can belong to a number after blanks, tabs and line ends; the first
// character that cannot continue it is left in the input. Width n: the next n characters of the
// line. The end of the input ends the text; with nothing read it is end_error.
template <typename Source> void Get_From(Source source, Long_Float& item, int width) {
    // Checked before the first read, so a bad width consumes no input.
    lang::Range_Check(width, 0, 32767);
    const bool field = width > 0;
    const std::size_t room = field ? static_cast<std::size_t>(width) : Longest_Run;
    std::string text;
    bool line_end = false;
    // An End_Error in this skipping goes straight to the caller, as nothing has been collected
    // yet. The character that stops it is given back so that the loop below reads it as the first
    // of the run.
    if (!field) {
        char c = source.Get_Char(line_end);
        while (line_end || c == ' ' || c == '\t')
            c = source.Get_Char(line_end);
        source.Give_Back();
    }
    while (text.size() < room) {
        char c = 0;
        try {
            c = source.Get_Char(line_end);
        } catch (const lang::End_Error&) {
            // Input that ends right after a number still yields that number; only an end with
            // nothing collected is passed on.
            if (text.empty()) throw;
            break;
        }
        if (line_end) {
            source.Give_Back(); // the line's end belongs to no number
            break;
        }
        text.push_back(c);
        // The whole text is measured again after each character. Every shorter text has passed, so
        // only the newest character can be the misfit: with "2.5;" the run is 3 of 4 characters,
        // and the semicolon is taken off and given back. A misfit at the very start leaves text
        // empty and itself still in the input.
        if (!field && lang::Number_Run(text) < text.size()) {
            text.pop_back();
            source.Give_Back();
            break;
        }
    }
    const auto value = Whole_Literal(text);
    if (!value) throw lang::Data_Error("not a real literal");
    item = *value;
}

std::string Image(Long_Float item, int fore, int aft, int exp) {
    return lang::Float_Image(item, fore, aft, exp);
}

} // namespace

void Start() {
    Identification = lang::Identification_Line("ConsMV v1.01", 64);
    Description = "Text input/output via the standard console.\r\n"
                  "Takes the place of the standard text input/output and its error kinds for "
                  "console work.";
    Unit.Start();
}

void Demonstrate() {
    Unit.Require();
    Put_Text_Line(Identification);
    Put_Text_Line({});
    Put_Text_Line(Description);
    Put_Text_Line({});
    Put_Text_Line("No demonstration is currently available.");
    Pause(ConsMVD::Continue_Prompt);
}

void Ask_String(lang::Text& item, std::string_view prompt, std::string_view default_text) {
    lang::Before_Question();
    Unit.Require();
    Put_Text(prompt);
    if (!default_text.empty()) Put_Text("[" + std::string(default_text) + "]:  ");
    const auto length = static_cast<std::size_t>(item.Length());
    // One more than Item holds, so a reply of exactly Item's length still takes its line end.
    const std::string reply = Read(length + 1);
    // Cuts off the extra character that Read had room for: with an item of 5, the reply "abcdef"
    // fills the room of 6 and "abcde" is kept. The view points into reply or default_text, so
    // reply must stay a named local that outlives the copy loop.
    const std::string_view answer =
        !reply.empty() ? std::string_view(reply).substr(0, length) : default_text.substr(0, length);
    // Counts from 0 and adds First, since item's index range need not start at 1. The whole item
    // is written, so nothing of its former content survives a short answer.
    for (std::size_t i = 0; i < length; ++i)
        item(item.First() + static_cast<int>(i)) = i < answer.size() ? answer[i] : '\0';
}

void Skip_Line() {
    Unit.Require();
    Read(80);
}

void Pause(std::string_view prompt) {
    lang::Before_Question();
    Unit.Require();
    Put_Text(prompt);
    Read(1);
}

void Ask_Yes_No(bool& answer, std::string_view prompt, bool default_answer) {
    lang::Before_Question();
    Unit.Require();
    const std::string question =
        std::string(prompt) + "(Y/N) [" + (default_answer ? "Y" : "N") + "]: ";
    for (;;) {
        Put_Text(question);
        // Room for two, so that a single typed letter takes its line end along. With room for one,
        // that line end would stay behind and answer the next question as a bare ENTER. "Yes"
        // still leaves its "s" for the next read.
        const std::string reply = Read(2);
        if (reply.empty()) {
            answer = default_answer;
            return;
        }
        switch (reply[0]) {
        // T and F stand beside Y and N, so the words Put writes for a bool are understood by their
        // first letter.
        case 'T':
        case 'Y':
        case 't':
        case 'y':
            answer = true;
            return;
        case 'F':
        case 'N':
        case 'f':
        case 'n':
            answer = false;
            return;
        default:
            Put_Text_Line(ConsMVD::Yes_Or_No_Help);
        }
    }
}

void Put(bool item) {
    Unit.Require();
    Put_Text(item ? "TRUE" : "FALSE");
}

void Put_Line(bool item) {
    Unit.Require();
    Put_Text_Line(item ? "TRUE" : "FALSE");
}

void Ask_Character(char& answer, std::string_view prompt, char default_answer,
                   std::string_view valid_answers, bool upper_case) {
    Unit.Require();
    lang::Before_Question();
    const lang::Text valid = lang::Text::From(valid_answers);
    const std::string question = ConsMVD::Character_Question(prompt, default_answer, valid_answers);
    for (;;) {
        Put_Text(question);
        const std::string reply = Read(2);
        // The default takes the same path as a typed character: it is folded and tested against
        // valid. ENTER therefore repeats the question when the default is not among the valid
        // answers.
        char c = reply.empty() ? default_answer : reply[0];
        // Bytes 128 and up are no letters to fold (and CharMV refuses them): they stay as typed.
        if (upper_case && static_cast<unsigned char>(c) < 128) c = CharMV::To_Upper(c);
        if (valid.Empty() || StriMV::Locate(c, valid, 1) != 0) {
            answer = c;
            return;
        }
    }
}

void Ask_Integer(lang::Long_Integer& item, std::string_view prompt,
                 lang::Long_Integer default_value, lang::Long_Integer min, lang::Long_Integer max,
                 int width) {
    Ask(item, prompt, default_value, min, max, width);
}

// Int is deduced as the argument type, which also selects the Bounds a typed literal must meet. A
// number outside the type is refused there, before min and max are looked at.
void Ask_Integer(lang::Natural& item, std::string_view prompt, lang::Natural default_value,
                 lang::Natural min, lang::Natural max, int width) {
    Ask(item, prompt, default_value, min, max, width);
}

void Ask_Integer(lang::Positive& item, std::string_view prompt, lang::Positive default_value,
                 lang::Positive min, lang::Positive max, int width) {
    Ask(item, prompt, default_value, min, max, width);
}

// The cast selects the Long_Integer overload; without it the call would resolve to this same
// function and never end.
void Put(lang::Integer item, int width, int base) {
    Put(static_cast<lang::Long_Integer>(item), width, base);
}

void Put_Line(lang::Integer item, int width, int base) {
    Put_Line(static_cast<lang::Long_Integer>(item), width, base);
}

void Put(lang::Long_Integer item, int width, int base) {
    Unit.Require();
    Put_Text(TextMVD::Minimum_Field(item, width, base));
}

void Put_Line(lang::Long_Integer item, int width, int base) {
    Unit.Require();
    Put_Text_Line(TextMVD::Minimum_Field(item, width, base));
}

void Get(lang::Input_Text_File& file, Long_Float& item, int width) {
    Unit.Require();
    Get_From(File_Source{file}, item, width);
}

void Get(Long_Float& item, int width) {
    Unit.Require();
    Get_From(Standard_Source{}, item, width);
}

void Put(lang::Text_File& file, Long_Float item, int fore, int aft, int exp) {
    Unit.Require();
    // The image is complete before the file is touched, so a layout that fails writes nothing.
    file.Put(Image(item, fore, aft, exp));
}

void Put(Long_Float item, int fore, int aft, int exp) {
    Unit.Require();
    Put_Text(Image(item, fore, aft, exp));
}

void Get(const lang::Text& from, Long_Float& item, int& last) {
    Unit.Require();
    const std::string_view text = from.View();
    const std::size_t start = text.find_first_not_of(" \t\n\f");
    if (start == std::string_view::npos) throw lang::End_Error("no number in the text");
    std::size_t used = 0;
    const auto value = lang::Real_Literal(text.substr(start), &used);
    if (!value) throw lang::Data_Error("not a real literal");
    item = *value;
    // start and used are offsets from 0, last is an index of from. With First 1 and the text "
    // 2.5 x", start is 2 and used is 3, so last is 1 + 2 + 3 - 1 = 5, the place of the digit 5.
    // What follows the literal is not examined, so a caller can go on from last + 1.
    last = from.First() + static_cast<int>(start + used) - 1;
}

void Put(lang::Text& to, Long_Float item, int aft, int exp) {
    Unit.Require();
    // Fore 0 asks for no padding of its own; Fitted brings the image to the full length of to. It
    // runs before the copy, so a number that does not fit leaves to unchanged.
    const std::string field = lang::Fitted(Image(item, 0, aft, exp), to.Length());
    for (int i = 0; i < to.Length(); ++i)
        to(to.First() + i) = field[static_cast<std::size_t>(i)];
}

Long_Float Ask_Float(std::string_view prompt, Long_Float default_value, Long_Float min,
                     Long_Float max, int fore, int aft, int exp) {
    Unit.Require();
    lang::Before_Question();
    // Formed once: a layout the field widths do not allow fails before anything is shown.
    const std::string min_image = Image(min, fore, aft, exp);
    const std::string max_image = Image(max, fore, aft, exp);
    const std::string question = std::string(prompt) + "(" + min_image + ".." + max_image + ") [" +
                                 Image(default_value, fore, aft, exp) + "]:  ";
    for (;;) {
        Put_Text(question);
        const std::string reply = Read(79);
        if (reply.empty()) return default_value; // not held to the bounds
        Long_Float value = 0;
        try {
            // StriMV::Value alone decides what counts as a number; there is no second try as an
            // integer literal as in FloaMVD. Only its Data_Error is caught, so an End_Error from
            // Read leaves the loop and the function.
            value = StriMV::Value(lang::Text::From(reply));
        } catch (const lang::Data_Error&) {
            Put_Text_Line({});
            Put_Text_Line("Please enter a value in floating-point format.");
            Put_Text_Line("For example, instead of entering 0, enter 0.0.");
            Pause(ConsMVD::Continue_Prompt);
            // Needed because value is still the initial 0 here, which the range test below could
            // accept as an answer.
            continue;
        }
        // Both bounds are inclusive and are compared as values, not as the images shown, which may
        // be rounded to aft digits. If min exceeds max no typed number passes, and ENTER is the
        // only reply that returns.
        if (min <= value && value <= max) return value;
        Put_Text_Line({});
        Put_Text("Please enter a value between " + min_image + " and " + max_image);
        Put_Text_Line(".");
        Pause(ConsMVD::Continue_Prompt);
    }
}

void Put_Line(Long_Float item, int fore, int aft, int exp) {
    Unit.Require();
    Put_Text_Line(Image(item, fore, aft, exp));
}

} // namespace ConsMV
