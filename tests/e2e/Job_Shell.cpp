// The least of a job-control shell, for tests: runs one program as the foreground job of its
// terminal; when the job stops, takes the terminal back and writes "[stopped]"; on SIGUSR1 gives
// the job the terminal again and continues it, as fg does. Ends with the job's exit status.
#include <csignal>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    std::signal(SIGTTOU, SIG_IGN); // taking the terminal back from a stopped job
    sigset_t resume;
    sigemptyset(&resume);
    sigaddset(&resume, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &resume, nullptr);
    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(0, ::getpgrp());
        std::signal(SIGTTOU, SIG_DFL);
        ::sigprocmask(SIG_UNBLOCK, &resume, nullptr);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(0, job);
    for (;;) {
        int status = 0;
        if (::waitpid(job, &status, WUNTRACED) != job) return 70;
        if (WIFSTOPPED(status)) {
            ::tcsetpgrp(0, ::getpgrp());
            static const char stopped[] = "[stopped]\n";
            (void)!::write(1, stopped, sizeof stopped - 1);
            int received = 0;
            ::sigwait(&resume, &received);
            ::tcsetpgrp(0, job);
            ::kill(-job, SIGCONT);
            continue;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}
