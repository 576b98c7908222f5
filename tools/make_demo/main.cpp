// make_demo <viewer-folder> <jacksboro.i16>: lays the demo globe, the Jacksboro flat patch,
// the settings file and the launch files in the folder that holds the viewer's executable.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/make_demo/demo_files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: make_demo <viewer-folder> <jacksboro.i16>\n");
        return 2;
    }
    char folder[PATH_MAX];
    if (realpath(argv[1], folder) == nullptr) demoFail("no such folder: %s\n", argv[1]);
    const size_t length = strlen(folder);
    if (length + 2 > sizeof folder) demoFail("the folder name %s is too long\n", folder);
    if (folder[length - 1] != '/') strcat(folder, "/");
    writeDemoSet(folder, argv[2]);
    printf("Demo data written to %sdemo/\n", folder);
    return 0;
}
