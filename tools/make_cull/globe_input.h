// Input of the cull table maker: the globe named by a launch file, read and built exactly as the
// viewer's loader does. The table it makes is written by writeCullTable (data/cull_table).
#pragma once

// Reads the launch file at launchPath, its description and heights; applies the sea level,
// the shift and the vertical scale and builds the positions with factor 1. Anything but a
// 1404 x 1404 whole globe is a fatal error.
void readGlobe(const char* launchPath);
