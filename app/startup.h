// Program start: the first start values, the launch file, every file path, the window and the
// fixed OpenGL state, then the dataset load and the GLUT main loop.
#pragma once

#include <cstddef>

// What a launch file held, as parsed. `converted` counts the fields that converted, in order;
// `longLine` is the 1-based line of a text field too long for its buffer, 0 if none.
struct LaunchFields {
    int converted;
    int longLine;
};

// Gives the fields that start-up owns their start values.
void setStartValues();

// Parses launch file text into the launch fields of `viewer`, field by field like the scanf
// format "%[^'\n']\n%[^'\n']\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%[^'\n']". A field that does not
// convert ends the parse; it and every later field keep their values.
LaunchFields parseLaunchFile(const char* text, size_t length);

// Reads and checks the launch file in folder (given with its trailing "/"); any problem is a
// fatal error.
void readLaunchFileIn(const char* folder);

// Reads and checks the launch file beside the executable; any problem is a fatal error.
void readLaunchFile();

// Builds every path from exeDir and the launch fields; a path that does not fit is fatal.
void buildPaths();

// The fixed OpenGL state; called once, right after the window is created.
void initGlState();

// The double-buffered RGB window with a depth buffer, then the fixed OpenGL state.
void openWindow();

// Points the OpenGL vertex, normal and colour arrays at the grid store; they never move.
void bindGridArrays();

// The whole program: start-up, loading and the GLUT main loop. Does not return. pathsSet: the
// launch fields and paths are in place already (file mode), so no launch file is read here.
[[noreturn]] void runViewer(int argc, char** argv, bool pathsSet = false);
