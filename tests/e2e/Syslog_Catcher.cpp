// Runs a program with a system log of its own, for tests: in a private mount namespace a fresh
// /dev holds only a datagram socket at /dev/log, and what arrives there is caught.
//   syslog-catcher [--stalled|--none] OUT PROGRAM [ARGUMENT...]
// writes each message that arrived to OUT, one a line, and ends with the program's status. With
// --stalled the log is a logger that has stopped reading: its queue is full before the program
// starts, and what the program sends is not taken until it has ended. With --none there is no
// /dev/log at all, as on a machine without a system logger. When
// the namespace cannot be made (no privilege for it) OUT holds "unavailable" and the status is 77.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool stalled = argc > 1 && std::strcmp(argv[1], "--stalled") == 0;
    const bool none = argc > 1 && std::strcmp(argv[1], "--none") == 0;
    if (stalled || none) {
        --argc;
        ++argv;
    }
    if (argc < 3) return 64;
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 65;
    const bool private_dev = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount("none", "/dev", "tmpfs", 0, "mode=0755") == 0;
    const int log = private_dev ? ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (log < 0 || ::bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fputs("unavailable\n", out);
        std::fclose(out);
        return 77;
    }
    ::chmod("/dev/log", 0666);
    if (none) ::unlink("/dev/log");
    int filler = -1;
    if (stalled) { // sent to until the queue takes no more
        filler = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (filler < 0 ||
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 66;
        while (::send(filler, "filler", 6, 0) == 6) {
        }
    }
    const pid_t program = ::fork();
    if (program == 0) {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(program, &status, 0);
    char message[8192];
    ssize_t n;
    while ((n = ::recv(log, message, sizeof message, MSG_DONTWAIT)) > 0) {
        if (stalled && n == 6 && std::memcmp(message, "filler", 6) == 0) continue;
        std::fwrite(message, 1, static_cast<std::size_t>(n), out);
        std::fputc('\n', out);
    }
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
