// A deterministic stand-in for a real 1404 x 1404 globe: rolling relief, basins and ridges with
// a little integer noise, about -3000 to 15000 metres, written as the files a launch file
// names.
#pragma once

#include <cstddef>

// Writes DIR/globe.raw, DIR/globe.ini, DIR/Ulvaro.ini and DIR/Ulvaro.tmp (dataDir = DIR).
// DIR ends with "/". False when a file cannot be written.
bool writeSyntheticGlobe(const char* dir);

// Removes those files and the folder DIR itself.
void removeSyntheticGlobe(const char* dir);

// What a headless benchmark starts from: a scratch folder in /tmp holding the globe, written
// into dir with its trailing "/", and the globe loaded from it through its launch file as
// loadTerrain does, without a window and with the console silenced. False when a file cannot be
// written.
bool loadSyntheticGlobe(char* dir, size_t cap);
