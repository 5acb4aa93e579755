// What the Windows host's sources share: names in UTF-16, descriptors as handles, Win32 errors
// as faults, and the console's guard. For the host layer's own sources only.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/Host.hpp"

namespace platform::windows {

// UTF-8 to UTF-16 and back; a name that is no valid UTF-8 gives false (no file has that name).
bool Wide(std::string_view utf8, std::wstring& wide);
std::string Narrow(std::wstring_view wide);

// The handle behind a C runtime descriptor, or INVALID_HANDLE_VALUE.
HANDLE Handle_Of(int fd);
// A descriptor for a handle, which it then owns; -1 (and the handle closed) when none is left.
int Descriptor_Of(HANDLE handle, bool read_only);

// What a Win32 error means to the program.
Fault Fault_Of_Error(DWORD error);

// Names that open a device rather than a file: \\.\ names, and the DOS devices (CON, NUL, COM1,
// ...) under any folder and with any extension. Opening some of them can wait or act.
bool Names_Device(const std::wstring& name);

// Whether the handle is a socket (Winsock is started on the first question).
bool Is_Socket(HANDLE handle);

// Console Ctrl-C, Ctrl-Break and close: the console's saved modes put back before we end, and
// held off while a record is being put in place, as the POSIX host holds the signals.
void Install_Console_Guard();
void Guard_Console_Input(HANDLE console, DWORD saved_mode); // what to put back on a control event
// The console output's mode from before the host changed it, put back at exit and on a control
// event (later programs in that console must not find their output interpreted).
void Guard_Console_Output(HANDLE console, DWORD saved_mode);
void Restore_Console_Output();
void Release_Console_Input();
// The console was closed (or the user logs off, the system shuts down): the caller has gone, as
// SIGHUP says on POSIX. Set from then on; the event is signalled, so that a wait for a key ends.
bool Hung_Up();
HANDLE Hang_Up_Event();
class Commit_Held {
  public:
    Commit_Held();
    ~Commit_Held();
    Commit_Held(const Commit_Held&) = delete;
    Commit_Held& operator=(const Commit_Held&) = delete;
};

} // namespace platform::windows
