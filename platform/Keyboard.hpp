// Keys and edited lines from an input descriptor, with echo to an output descriptor.
//
// Input is read one byte at a time, so nothing beyond the caller's answer is taken from a
// shared connection. Telnet commands in the stream are dropped whole before the key rules see
// the bytes; nothing is ever answered back. On a terminal each operation runs in non-canonical
// mode without echo (CR arriving as CR, flow control off, signals and output processing left
// alone) and puts the saved settings back afterwards.
//
// A hang-up in any form (a read of 0 bytes, EIO from a terminal, a reset connection, SIGHUP once
// the guards are installed) is Fault::End, at once and on every later read.
#pragma once

#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace platform {

class Keyboard {
  public:
    Keyboard(int in_fd, int echo_fd) : in_fd_(in_fd), echo_fd_(echo_fd) {}

    // Edited line input: at most capacity - 1 printable characters; BS or DEL erases; CR or LF
    // ends the line (echoed as one CR). typed receives the characters without the ENTER.
    Fault Read_Line(std::string& typed, int capacity);

    // One key with echo: a printable character, or CR for ENTER. Everything else is ignored.
    Fault Read_Key(char& key);

  private:
    Fault Next_Byte(unsigned char& byte); // raw byte from the descriptor
    Fault Next_Data(unsigned char& byte); // byte with telnet commands removed
    Fault Next_Key(unsigned char& key);   // data byte after the ENTER and escape rules
    Fault Skip_Escape();                  // the rest of a sequence that began with ESC
    Fault Echo(std::string_view bytes);
    void Keep(unsigned char byte) {
        pending_ = byte;
        has_pending_ = true;
    }

    int in_fd_;
    int echo_fd_;
    bool after_cr_ = false; // the last ENTER was a CR: a following LF or NUL is part of it
    bool has_pending_ = false;
    unsigned char pending_ = 0; // a byte read after ESC that belongs to no sequence
};

// The keyboard of standard input, echoing to standard output.
Keyboard& Standard_Keyboard();

// Puts a terminal left in key mode back when SIGINT, SIGQUIT or SIGTERM ends the process, and
// turns SIGHUP into the end of input. A signal the process was started with ignored stays ignored.
void Install_Terminal_Guards();

} // namespace platform
