// Runs a program whose standard output is a pipe that nobody reads any more: its read end is
// closed before the program starts, so that every write of the program fails as a write to a
// pipe whose reader has gone. The program's error output passes through; the exit code is the
// program's (128 + the signal when a signal ended it).
//
//   run_with_closed_output PROGRAM ARGUMENTS...
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: run_with_closed_output PROGRAM ARGUMENTS...\n", stderr);
        return 2;
    }
    int ends[2];
    if (pipe(ends) != 0) return 2;
    close(ends[0]);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    close(ends[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
