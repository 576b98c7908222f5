// A headless load: start-up's launch file and paths, the whole load sequence, then exit; no
// window (OpenGL calls without a context do nothing). Prints how long loadDataset took to
// standard error. With "--make DIR/" it writes the synthetic globe and its launch files there
// instead, for a copy of this program placed in DIR.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/load.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "synthetic_globe.h"

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--make") == 0) return writeSyntheticGlobe(argv[2]) ? 0 : 1;
    setStartValues();
    if (!findExeDir(viewer.exeDir, PATH_CAP - 64)) viewer.exeDir[0] = '\0';
    readLaunchFile();
    buildPaths();
    const double start = nowMs();
    loadDataset(viewer.heightPath);
    const double end = nowMs();
    fprintf(stderr, "loadDataset %.3f ms\n", end - start);
    endProcess(0);
}
