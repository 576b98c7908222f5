// Lays the demo data set beside the viewer: the synthetic globe, the real flat-patch DEM, the
// settings file, a launch file for each dataset (and the globe's as the one in force) and an
// empty screenshots folder.
#pragma once

#include <cstddef>

// Number of columns and rows of the bundled Jacksboro DEM.
constexpr int PATCH_COLS = 403;
constexpr int PATCH_ROWS = 344;

// Writes everything under exeDir (an existing folder, given with its trailing "/"); the
// globe is built on the way. jacksboroPath is the raw DEM to copy. Any failure ends the
// process through demoFail.
void writeDemoSet(const char* exeDir, const char* jacksboroPath);

// Prints "make_demo: " and the message on standard error and exits with status 1.
[[noreturn]] void demoFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
