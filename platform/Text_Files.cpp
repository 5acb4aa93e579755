// A new version of a text file, on top of the host's replacement: the same on every host.
#include "platform/Text_Files.hpp"

namespace platform {

Fault Begin_New_Version(const std::string& name, New_Version& version) {
    Abandon_New_Version(version);
    // Names holding NUL would reach the host cut short, naming another file.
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

} // namespace platform
