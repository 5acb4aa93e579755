#include "platform/Text_Files.hpp"

#include "platform/windows/Windows_Host.hpp"

namespace platform {

Fault Delete_File(const std::string& name) {
    std::wstring wide;
    if (name.empty() || !windows::Wide(name, wide) || wide.empty()) return Fault::Name;
    // A device (CON, NUL, COM1, \\.\ names) is never opened, so nothing can wait on it.
    if (windows::Names_Device(wide)) return Fault::Use;
    if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES)
        return windows::Fault_Of_Error(::GetLastError());
    Replacement probe;
    if (const Fault fault = Begin_Replace(name, probe); fault != Fault::None) return fault;
    const bool exists = probe.fd >= 0;
    Abandon_Replace(probe);
    if (!exists) return Fault::Name;
    if (::DeleteFileW(wide.c_str()) == 0) return windows::Fault_Of_Error(::GetLastError());
    return Fault::None;
}

} // namespace platform
