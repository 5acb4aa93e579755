#include "platform/Text_Files.hpp"

#include "platform/windows/Windows_Host.hpp"

namespace platform {

Fault Begin_New_Version(const std::string& name, New_Version& version) {
    Abandon_New_Version(version);
    if (name.empty() || name.find('\0') != std::string::npos) return Fault::Name;
    if (const Fault fault = Begin_Replace(name, version.replacement); fault != Fault::None)
        return fault;
    if (const Fault fault = Open_Content(version.replacement); fault != Fault::None) {
        Abandon_Replace(version.replacement);
        return fault;
    }
    version.fd = version.replacement.content_fd;
    return Fault::None;
}

Fault Commit_New_Version(New_Version& version) {
    if (version.fd < 0) return Fault::Use;
    version.fd = -1;
    return Commit_Replace(version.replacement, {});
}

void Abandon_New_Version(New_Version& version) {
    Abandon_Replace(version.replacement);
    version.fd = -1;
}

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
