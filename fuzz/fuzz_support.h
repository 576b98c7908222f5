// Shared by the fuzz targets: a fresh viewer for every input, a private folder where the input
// becomes the file the viewer opens, a fence around the part of the grid a dataset uses, and a
// way through the error stops, which the fuzz build throws as the exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The start values of start-up and of the loader, with exeDir set to the private folder.
void resetViewer();

// Names the dataset "crater" in the private folder, with the given height file extension, and
// builds every path from that as start-up does.
void usePrivateDataset(const char* heightExt);

// Writes the bytes to `name` in the private folder.
void writeInput(const char* name, const uint8_t* data, size_t size);

// A grid side from one input byte: mostly small grids, which run fast, and now and then one of
// the largest sides, where the arrays end.
int gridSide(uint8_t byte);

// Zeroes the heights and colours of the gridCols x gridRows points and marks the row and the
// column just past them, where a reader that overruns the grid would write first.
void fenceGrid();

// The row and the column past the grid still hold their marks.
bool fenceIntact();

// The heights just read, through the rest of the load and the overlay as a whole globe with a
// sea level, checking that every vertex position is a number.
void finishHeightLoad();

// One input for a height reader: the first two bytes choose the grid the launch file would have
// named, the rest becomes the height file `name` (extension `heightExt`) that `reader` reads.
// The reader must stop only with status 1 and write only inside the grid; the heights of a
// small grid then go through the rest of the load.
void fuzzHeightReader(const uint8_t* data, size_t size, const char* heightExt, const char* name,
                      void (*reader)(FILE*));

// Lays out the whole overlay, with both distance markers placed at opposite inner corners.
void layOutHudWithMarkers();

// Every vertex position of the grid is a number, as the normals and OpenGL need.
bool positionsFinite();

// For LLVMFuzzerInitialize: lets libFuzzer try inputs a little longer than `readerCap`, the
// most of its file the reader looks at, unless the command line sets -max_len itself.
void fuzzInputsUpTo(int* argc, char*** argv, size_t readerCap);

// Reports the broken rule and aborts, so that libFuzzer keeps the input that broke it.
void require(bool holds, const char* rule);

// Runs step and returns the exit status of an error stop inside it, or -1 when it ran through.
template <typename Step>
int runUntilStop(Step step) {
    try {
        step();
    } catch (int status) {
        return status;
    }
    return -1;
}
