// The launch file: eleven lines, the dataset's base name and folder, the three colour
// thresholds, the sea level, the exaggeration, the grid's columns and rows, the sphere flag and
// the height file's extension. The viewer reads it; the demo maker and the importer write it.
#pragma once

#include <cstddef>

constexpr int LAUNCH_VALUES = 11;

// The sea level that means "no sea".
constexpr int NO_SEA = -32000;

// The eleven values of a launch file, in file order.
struct LaunchValues {
    const char* name;
    const char* dataDir;
    int low;
    int mid;
    int high;
    int seaLevel;
    int exaggeration;
    int cols;
    int rows;
    int sphere;
    const char* heightExt;
};

// Launch-file text, one value a line. False when it does not fit in cap characters.
bool formatLaunch(char* out, size_t cap, const LaunchValues& values);

// What a launch file held, as parsed. `converted` counts the fields that converted, in order;
// `longLine` is the 1-based line of a text field too long for its buffer, 0 if none.
struct LaunchFields {
    int converted;
    int longLine;
};

// Parses launch file text into the launch fields of `viewer`, field by field like the scanf
// format "%[^'\n']\n%[^'\n']\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%[^'\n']". A field that does not
// convert ends the parse; it and every later field keep their values.
LaunchFields parseLaunchFile(const char* text, size_t length);

// Reads the launch file at path into the launch fields of `viewer`. A file that does not open,
// a line too long or a value missing is a fatal error whose message names it shownName.
void readLaunchFileAt(const char* path, const char* shownName);

// The launch file's folder stands in for the executable's: exeDir becomes the folder of path,
// with its trailing "/". A folder too long for exeDir is fatal.
void useLaunchFolder(const char* path);
