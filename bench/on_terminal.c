/* on_terminal COMMAND [ARGUMENT...]: runs COMMAND with its standard error on
 * a new pseudo-terminal, as a person at a terminal would have it, and its
 * standard output where this program's goes; what the terminal gets is
 * read and dropped. Exits with the command's status. A C program, not a
 * script, so that a timed run pays nothing for a wrapper's start. */
#define _GNU_SOURCE
#include <pty.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: on_terminal COMMAND [ARGUMENT...]\n");
        return 2;
    }
    int terminal = -1, other = -1;
    if (openpty(&terminal, &other, NULL, NULL, NULL) != 0) {
        perror("openpty");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 2;
    }
    if (child == 0) {
        close(terminal);
        dup2(other, STDERR_FILENO);
        close(other);
        execvp(argv[1], argv + 1);
        perror(argv[1]);
        _exit(127);
    }
    close(other);
    char buffer[4096];
    while (read(terminal, buffer, sizeof buffer) > 0)
        ;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
