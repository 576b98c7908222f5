// Program start: the first start values, the launch file, every file path, the window and the
// fixed OpenGL state, then the dataset load and the GLUT main loop.
#pragma once

#include <cstddef>

// The window's title (also the console banner's first word), size and place on the screen.
constexpr const char* WINDOW_TITLE = "Ulvaro";
constexpr int WINDOW_SIZE = 640;
constexpr int WINDOW_X = 192;
constexpr int WINDOW_Y = 64;

// Gives the fields that start-up owns their start values.
void setStartValues();

// The program-wide state as a fresh process has it before the launch file: every field zero,
// then the start values of start-up and of the loader. What every test starts from.
void resetProgramState();

// Reads and checks the launch file name in folder (given with its trailing "/"); any problem
// is a fatal error.
void readLaunchFileIn(const char* folder, const char* name);

// Reads and checks the launch file beside the executable; any problem is a fatal error.
void readLaunchFile();

// Builds every path from exeDir and the launch fields; a path that does not fit is fatal.
void buildPaths();

// The dataset's paths alone (description, heights, texture map, cull table), from dataDir and
// the launch fields, for a dataset shown in place of another.
void buildDatasetPaths();

// The double-buffered RGB window with a depth buffer, then the fixed OpenGL state.
void openWindow();

// The whole program for --export: the terrain loaded with no window and no OpenGL, the model
// written to exportPath, then the end of the process, with status 0 only when it is written.
[[noreturn]] void exportWithoutWindow();

// The whole program: start-up, loading and the GLUT main loop. Does not return. pathsSet: the
// launch fields and paths are in place already (file mode), so no launch file is read here.
[[noreturn]] void runViewer(int argc, char** argv, bool pathsSet = false);
