// What an import is asked to do, from import_dem's command line or from another program, and
// the ranges each value must keep to.
#pragma once

#include <cstddef>

// Sources of more cells than this are read through their overviews or sampled, never cell by
// cell: two giga-cells, some seconds of reading.
constexpr double DEFAULT_READ_LIMIT = 2e9;

struct ImportOptions {
    const char* source;
    const char* name;
    const char* viewerDir;
    const char* dataDir;  // nullptr: <viewerDir>/<name>/
    int cols;             // 0: chosen from the source
    int rows;
    bool hasScale;
    double scale;  // metres per stored unit
    bool hasOffset;
    double offset;  // metres
    bool hasNoData;
    double noData;  // the stored value that marks a cell without data
    bool hasArea;
    double area[4];  // west, east, north, south
    bool hasThresholds;
    double thresholds[3];
    int seaLevel;      // -32000: no sea
    int exaggeration;  // 0: chosen
    int shape;         // -1 chosen, 0 flat, 1 sphere
    bool hasRadius;    // the body's mean radius is given, not the source's ellipsoid's
    double radiusKm;
    const char* body;  // the body radiusKm is the mean radius of, or nullptr for a bare radius
    const char* texture;
    const char* makeCull;
    bool noCull;
    double readLimit;  // cells; see DEFAULT_READ_LIMIT
    // Only the part of the source within these bounds (west, east, north, south, degrees),
    // grown to whole source cells, at the source's own resolution within MAX_GRID a side: a
    // closer look at part of a large source. On a whole globe the part may cross its seam.
    bool hasWindow;
    double window[4];
    // Where the list of every file GDAL reads for the source goes (fileStampText), so that a
    // cache can tell when any of them changes; nullptr: nowhere.
    const char* fileListPath;
    // The caller hands the viewer the data folder itself, as `ulvaro FILE` does, rather than
    // through a launch file: none is written beside the viewer, and the dataset's own names
    // its folder "./", the folder it lies in, so the folders may hold any character and length.
    bool folderInMemory;
};

// The options of an import that sets nothing but its source and name.
ImportOptions defaultImportOptions();

// The checked conversions of an option's text, which every command line that takes import
// options uses for every number it takes: the whole text must be the number, written in plain
// decimal ("-12", "2.5", "1e3"), with no space, no "+", no hexadecimal, no "inf" or "nan".
// Each returns nullptr once it has set its result, or the sentence naming the option and the
// text as given, written into problem.

// A whole number within int.
const char* parseWholeOption(const char* option, const char* text, int* out, char* problem,
                             size_t cap);

// A finite real number.
const char* parseRealOption(const char* option, const char* text, double* out, char* problem,
                            size_t cap);

// count real numbers separated by commas, "a,b,c".
const char* parseRealsOption(const char* option, const char* text, int count, double* out,
                             char* problem, size_t cap);

// A grid size "COLSxROWS", each side 2 to MAX_GRID.
const char* parseSizeOption(const char* option, const char* text, int* cols, int* rows,
                            char* problem, size_t cap);
// The bodies --body names, as they are written, for messages.
extern const char* const BODY_NAMES;

// Sets the radius to the mean radius of the body named (Mercury, Venus, Earth, Moon or Mars, in
// any case) and body to its name as written here; false for any other name.
bool setBodyRadius(ImportOptions* options, const char* name);

// What is wrong with the options, as a sentence naming the option and its value, or nullptr.
// Every number must keep to what the viewer's grid and launch file hold, and every path and
// name to what its line-based files carry.
const char* importOptionsProblem(const ImportOptions& options, char* text, size_t cap);
