// Input and output of the cull table maker: the globe named by a launch file, read and built
// exactly as the viewer's loader does, and the cull table file beside its data.
#pragma once

// Reads the launch file at launchPath, its description and heights; applies the sea level,
// the shift and the vertical scale and builds the positions with factor 1. Anything but a
// 1404 x 1404 whole globe is a fatal error.
void readGlobe(const char* launchPath);

// Writes cullTable to a new file beside cullPath and renames it over cullPath, so a link there is
// replaced, not followed; a file that cannot be written is a fatal error.
void writeCullTable();
