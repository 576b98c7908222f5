/*
 * Runs one import in a forked child: the parent flushes its streams, forks and waits, while the
 * child finds the module's path, loads it, calls its entry point and leaves through _exit. Only
 * the exit status comes back, so success is status 0 and the child prints its own messages. The
 * path search fills one of two caller's buffers, either with the path or with the sentence that
 * says why there is none.
 */
#include "app/import_call.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/platform.h"

namespace {

using ModuleEntry = void (*)(const ImportOptions*, const char*);

constexpr const char* MODULE_NAME = "ulvaro_import.so";

[[noreturn]] void moduleFail(const char* problem) {
    fflush(stdout);
    fprintf(stderr, "\n<ERROR> %s\n", problem);
    endProcess(1);
}

// The importer ends with exit(1) when it refuses. The exit handlers registered before this one
// belong to the viewer (its window, its renderer's threads, which the forked process lacks),
// so this one, run first, ends the import's process before any of them.
void endImportProcess() {
    fflush(stdout);
    fflush(stderr);
    _exit(1);
}

// The import's process: loads the module, imports, and ends without the viewer's exit
// handlers; it ends with the viewer, too, should the viewer end first.
[[noreturn]] void importInThisProcess(const ImportOptions& options, pid_t viewer) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal comes only for a parent that ends after the prctl call. Had the viewer
    // ended before it, getppid would already give another process, so the child leaves here.
    if (getppid() != viewer) _exit(1);
    atexit(endImportProcess);
    char exePath[PATH_MAX];
    const bool known = findExePath(exePath, sizeof exePath);
    char path[PATH_MAX];
    char problem[3 * PATH_MAX];
    if (!findImportModule(known ? exePath : nullptr, path, sizeof path, problem, sizeof problem)) {
        moduleFail(problem);
    }
    // RTLD_NOW resolves every symbol here, so a missing library function fails with a message
    // instead of in the middle of an import.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const ModuleEntry entry = module != nullptr
                                  ? reinterpret_cast<ModuleEntry>(dlsym(module, "ulvaroRunImport"))
                                  : nullptr;
    if (entry == nullptr) {
        snprintf(problem, sizeof problem, "Cannot load the importer %s: %s", path, dlerror());
        moduleFail(problem);
    }
    entry(&options, "\n<ERROR> ");
    // _exit does not flush stdio, so output still buffered would be lost without these two calls.
    fflush(stdout);
    fflush(stderr);
    _exit(0);
}

}  // namespace

bool findImportModule(const char* exePath, char* out, size_t cap, char* problem,
                      size_t problemCap) {
    char places[2][PATH_MAX];
    int count = 0;
    if (exePath != nullptr) {
        const char* slash = strrchr(exePath, '/');
        // The length up to and including the last slash, which exePath must contain:
        // "/opt/x/ulvaro" has it at index 6, so folder is 7 and "%.*s" prints "/opt/x/".
        const int folder = static_cast<int>(slash - exePath) + 1;
        for (const char* below : {"", ULVARO_MODULE_DIR}) {
            if (snprintf(places[count], PATH_MAX, "%.*s%s%s", folder, exePath, below, MODULE_NAME) <
                PATH_MAX) {
                count++;
            }
        }
    } else {
        snprintf(places[count++], PATH_MAX, "%s", ULVARO_INSTALLED_MODULE);
    }
    for (int k = 0; k < count; k++) {
        struct stat st;
        // Only a missing file moves the search on. A dangling link counts as present, since lstat
        // does not follow it, and a file that ownCodeProblem rejects ends the search rather than
        // giving way to the next place.
        if (lstat(places[k], &st) != 0 && errno == ENOENT) continue;
        const char* reason = ownCodeProblem(places[k]);
        if (reason != nullptr) {
            snprintf(problem, problemCap, "The importer %s is not loaded: %s", places[k], reason);
            return false;
        }
        if (static_cast<size_t>(snprintf(out, cap, "%s", places[k])) >= cap) break;
        return true;
    }
    if (exePath == nullptr) {
        snprintf(problem, problemCap,
                 "Cannot find the importer: the system does not say where the viewer is (is "
                 "/proc mounted?), and %s is missing",
                 ULVARO_INSTALLED_MODULE);
    } else {
        snprintf(problem, problemCap, "Cannot find the importer %s beside %s or in %.*s%s",
                 MODULE_NAME, exePath, static_cast<int>(strrchr(exePath, '/') - exePath) + 1,
                 exePath, ULVARO_MODULE_DIR);
    }
    return false;
}

bool importWithModule(const ImportOptions& options) {
    // Whatever is buffered now would be written twice, once by each process.
    fflush(stdout);
    fflush(stderr);
    // Taken before the fork, because the child compares it with its parent's id.
    const pid_t viewer = getpid();
    const pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "\n<ERROR> Cannot start the import of %s: %s\n", options.source,
                strerror(errno));
        return false;
    }
    if (child == 0) importInThisProcess(options, viewer);
    int status = 0;
    // A signal handled during the wait makes waitpid fail with EINTR while the child still runs,
    // so the wait is repeated.
    while (waitpid(child, &status, 0) < 0) {
        if (errno == EINTR) continue;
        fprintf(stderr, "\n<ERROR> Lost the import of %s: %s\n", options.source, strerror(errno));
        return false;
    }
    if (WIFSIGNALED(status)) {
        fprintf(stderr, "\n<ERROR> The import of %s ended by signal %d (%s)\n", options.source,
                WTERMSIG(status), strsignal(WTERMSIG(status)));
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
