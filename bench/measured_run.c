/* Runs a command and writes "SECONDS PEAK_KIB EXIT_STATUS" to a file: the wall time and the
 * largest resident set of the command alone. A small C program, because a child inherits the
 * peak of whatever forked it (a Python interpreter would add its own 40 MB to every figure).
 *   measured_run FIGURES_FILE COMMAND [ARGUMENT...]                                          */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: measured_run FIGURES_FILE COMMAND [ARGUMENT...]\n");
        return 64;
    }
    struct timespec start, stop;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) return 71;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {0};
    if (wait4(pid, &status, 0, &usage) != pid) return 71;
    clock_gettime(CLOCK_MONOTONIC, &stop);
    FILE* figures = fopen(argv[1], "w");
    if (!figures) return 73;
    fprintf(figures, "%.6f %ld %d\n",
            (double)(stop.tv_sec - start.tv_sec) + (stop.tv_nsec - start.tv_nsec) / 1e9,
            usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return fclose(figures) == 0 ? 0 : 74;
}
