/*
 * Buffers text output, reads the standard keyboard and turns platform faults into the kit's
 * failures. Text_File collects its output until Flush or Close passes it to Write_Buffer, which
 * sends standard output through the installed translator, if there is one. Line and character
 * reads first flush what is pending, so a prompt is out before the wait for its answer. The
 * standard output file, the translator and the question hook are shared by the whole program.
 */
#include "lang/Text_IO.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "lang/Failures.hpp"
#include "platform/Files.hpp"
#include "platform/Keyboard.hpp"

namespace lang {

// Returns only for Fault::None. Device leaves the switch for the throw at the end, which also
// takes a value that no case names.
void Check(platform::Fault fault, std::string_view what, std::string_view place) {
    const std::string message(what), at(place);
    switch (fault) {
    case platform::Fault::None:
        return;
    case platform::Fault::End:
        // The caller's time is up: a door must be able to tell that from a hang-up.
        throw End_Error(platform::Time_Ended() ? "time limit" : message, at);
    case platform::Fault::Name:
        throw Name_Error(message, at);
    case platform::Fault::Use:
        throw Use_Error(message, at);
    case platform::Fault::Device:
        break;
    }
    throw Device_Error(message, at);
}

Text_File& Text_File::Standard_Output() {
    // The exit handler is registered after file is constructed, so it runs before file is
    // destroyed.
    static Text_File* output = [] {
        static Text_File file(1);
        std::atexit([] {
            try {
                file.Flush();
            } catch (...) { // the caller has gone: nothing more can reach them
            }
        });
        return &file;
    }();
    return *output;
}

Text_File::~Text_File() {
    // An exception leaving a destructor would end the program, so a failed last write is lost
    // here; call Close to learn of it.
    if (owned_ && fd_ >= 0) {
        try {
            Close();
        } catch (...) {
        }
    }
}

void Text_File::Raise_Not_Open() {
    throw Status_Error("file not open");
}

void Text_File::Create(const std::string& name) {
    if (fd_ >= 0) throw Status_Error("file already open");
    int fd = -1;
    Check(platform::Create_Output(name, fd), name);
    fd_ = fd;
    owned_ = true;
}

void Text_File::Append(const std::string& name) {
    if (fd_ >= 0) throw Status_Error("file already open");
    int fd = -1;
    Check(platform::Append_Output(name, fd), name);
    fd_ = fd;
    owned_ = true;
}

namespace {

Output_Translator output_translator = nullptr;

} // namespace

void Set_Output_Translator(Output_Translator translator) {
    output_translator = translator;
}

platform::Fault Write_Standard_Output(std::string_view bytes) {
    if (output_translator == nullptr) return platform::Write_Output(bytes);
    // Kept per thread so that its capacity is reused; it still holds the previous text until
    // cleared.
    thread_local std::string translated;
    translated.clear();
    output_translator(bytes, translated);
    return platform::Write_Output(translated);
}

// A file made by Create can also be given descriptor 1 if that was free; owned_ keeps it from
// being translated.
platform::Fault Text_File::Write_Buffer() {
    // The standard output the kit opened itself is the caller's screen: translated on the way.
    return fd_ == 1 && !owned_ ? Write_Standard_Output(buffer_) : platform::Write_All(fd_, buffer_);
}

void Text_File::Close() {
    Require_Open();
    const int fd = fd_;
    // The descriptor is closed even when the last write fails, and the write's fault is the one
    // reported. fd_ is reset before Check can throw, so the destructor does not close again.
    platform::Fault fault = Write_Buffer();
    buffer_.clear();
    fd_ = -1;
    if (const platform::Fault closed = platform::Close(fd); fault == platform::Fault::None)
        fault = closed;
    Check(fault);
}

void Text_File::Flush() {
    Require_Open();
    if (buffer_.empty()) return;
    const platform::Fault fault = Write_Buffer();
    // Cleared before Check throws: after a failure these bytes are dropped, and a later Flush does
    // not send them twice.
    buffer_.clear();
    Check(fault);
}

namespace {

void (*before_question)() = nullptr;

} // namespace

void Set_Before_Question(void (*hook)()) {
    before_question = hook;
}

void Before_Question() {
    if (before_question != nullptr) before_question();
}

void Flush_Standard_Output() {
    // While synchronised with stdio, std::cout hands its characters to stdout, so it is flushed
    // before fflush. The kit's own buffer goes last and lands after both.
    std::cout.flush();
    std::fflush(stdout);
    Standard_Output().Flush();
}

namespace {

platform::Keyboard& Standard_Input() {
    Flush_Standard_Output();
    return platform::Standard_Keyboard();
}

} // namespace

std::string Get_Standard_Line(std::size_t room) {
    std::string text;
    bool ended = false;
    Check(Standard_Input().Read_Text(text, room, ended), "standard input");
    return text;
}

char Get_Standard_Char(bool& line_end) {
    char item = 0;
    Check(Standard_Input().Read_Text_Char(item, line_end), "standard input");
    return item;
}

void Give_Back_Standard_Char() {
    // Goes to the keyboard directly, since giving a character back waits for nothing and needs no
    // flush.
    platform::Standard_Keyboard().Give_Back_Text();
}

} // namespace lang
