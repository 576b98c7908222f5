/*
 * Swaps descriptor 1, flushing stdio first so buffered text lands on the right side; calls must
 * pair, without nesting.
 */
#include "bench/quiet_stdout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

static int savedStdout = -1;

void silenceStdout() {
    fflush(stdout);
    savedStdout = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
}

void restoreStdout() {
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
}
