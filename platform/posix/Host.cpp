#include "platform/Host.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "platform/Files.hpp"
#include "platform/Keyboard.hpp"

namespace platform {

void Initialize() {
    std::signal(SIGPIPE, SIG_IGN);
    Ignore_File_Size_Signal(); // standard output may be a file under a size limit too
    Install_Terminal_Guards();
    // From the start, so that keys typed before the first question meet key mode too.
    Standard_Keyboard().Enter_Key_Mode();
}

Set_Id Drop_Set_Id_Rights() {
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    uid_t real_user = 0, effective_user = 0, saved_user = 0;
    gid_t real_group = 0, effective_group = 0, saved_group = 0;
    if (::getresuid(&real_user, &effective_user, &saved_user) != 0 ||
        ::getresgid(&real_group, &effective_group, &saved_group) != 0)
        return Set_Id::Failed;
    if (effective_user == user && saved_user == user && effective_group == group &&
        saved_group == group)
        return Set_Id::None;
    // The group first: once the user is given up, the group could no longer be.
    if (::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
        return Set_Id::Failed;
    if (::getresuid(&real_user, &effective_user, &saved_user) != 0 ||
        ::getresgid(&real_group, &effective_group, &saved_group) != 0 ||
        effective_user != user || saved_user != user || effective_group != group ||
        saved_group != group)
        return Set_Id::Failed;
    return Set_Id::Dropped;
}

Fault Write_All(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) { // a non-blocking descriptor: wait
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return Fault::Device; // EPIPE among them: the caller has gone
        }
        if (n == 0) return Fault::Device; // no progress: do not spin
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Fault::None;
}

std::string Clear_Screen_Sequence(bool home) {
    // SGR 0;37;40 is light grey on black; ED 2 erases the whole display; CUP 1;1 is home.
    std::string sequence = "\x1b[0;37;40m\x1b[2J";
    if (home) sequence += "\x1b[1;1H";
    return sequence;
}

int Today_Weekday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return 0;
    return local.tm_wday;
}

void Delay(double seconds) {
    if (seconds <= 0) return;
    timespec left{};
    left.tv_sec = static_cast<time_t>(seconds);
    left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::vector<std::string> Command_Words(int argc, const char* const* argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc && words.size() < 30; ++i)
        words.emplace_back(argv[i]);
    return words;
}

} // namespace platform
