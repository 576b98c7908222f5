// The launch file: eleven lines, the dataset's base name and folder, the three colour
// thresholds, the sea level, the exaggeration, the grid's columns and rows, the sphere flag and
// the height file's extension. The viewer reads it; the demo maker and the importer write it.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int LAUNCH_VALUES = 11;

// The sea level that means "no sea".
constexpr int NO_SEA = -32000;

// How much of a launch file the reader looks at; eleven short lines never come near it.
constexpr size_t LAUNCH_FILE_CAP = 16 * 1024;

// A text line of the launch file and the field of `viewer` that holds it: the line must be
// shorter than the field, which keeps its terminator.
struct LaunchText {
    int line;  // 1-based
    char* field;
    size_t size;  // of field
};

// The launch file's text lines, in file order: the reader takes its limits from here, and so
// do the fuzz target's rules.
constexpr int LAUNCH_TEXTS = 3;
extern const LaunchText launchTexts[LAUNCH_TEXTS];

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
// `longLine` is the 1-based line of a text field too long for its buffer, 0 if none, and
// `longest` the most characters that line may hold.
struct LaunchFields {
    int converted;
    int longLine;
    int longest;
};

// Drops the CR of every CR LF in place, as a text-mode read does on systems with CR LF line
// ends; returns the new length.
size_t dropCarriageReturns(char* text, size_t length);

// Parses launch file text into the launch fields of `viewer`, field by field like the scanf
// format "%[^'\n']\n%[^'\n']\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%[^'\n']". A field that does not
// convert ends the parse; it and every later field keep their values.
LaunchFields parseLaunchFile(const char* text, size_t length);

// Reads the launch file at path into the launch fields of `viewer`. A file that does not open,
// a line too long or a value missing is a fatal error whose message names it shownName.
void readLaunchFileAt(const char* path, const char* shownName);

// The same for a launch file already open; closes it.
void readLaunchText(FILE* file, const char* shownName);

// The launch file's folder stands in for the executable's: exeDir becomes the folder of path,
// with its trailing "/". A folder too long for exeDir is fatal.
void useLaunchFolder(const char* path);
