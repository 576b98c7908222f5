// The viewer's start up to a drawable terrain, without a window (OpenGL calls without a
// context do nothing): with a terrain FILE and options, file mode's import or cached import;
// without, the launch file beside this program. Then the whole load. Prints the time from the
// start of main to the end of the load to standard error.
#include <cstdio>
#include <ctime>

#include "app/file_mode.h"
#include "app/import_call.h"
#include "app/load.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double start = nowMs();
    const bool fileMode = startFromCommandLine(&argc, argv, importWithModule);
    setStartValues();
    if (!fileMode) {
        if (!findExeDir(viewer.exeDir, PATH_CAP - 64)) viewer.exeDir[0] = '\0';
        readLaunchFile();
        buildPaths();
    }
    loadDataset(viewer.heightPath);
    fprintf(stderr, "open %.3f ms\n", nowMs() - start);
    endProcess(0);
}
