/*
 * Computes a repeatable relief grid from sines and hashed noise, writes it as raw heights beside
 * matching description, settings and launch texts, and deletes those files again. The loading path
 * writes into a fresh scratch folder, resets the shared viewer state, then reaches the terrain
 * through the launch file. Folder and file names are simply concatenated, so a folder must end
 * with a slash.
 */
#include "synthetic_globe.h"

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/load.h"
#include "app/startup.h"
#include "base/viewer_state.h"
#include "bench/quiet_stdout.h"
#include "data/default_settings.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/heights.h"
#include "data/launch.h"
#include "data/settings.h"

namespace {

int16_t globeHeight(int col, int row) {
    // Columns stop one step short of a full turn, since column MAX_GRID would repeat column 0;
    // rows divide by MAX_GRID - 1 so the last reaches pi exactly.
    const double lng = col * (2.0 * M_PI / MAX_GRID);
    const double lat = row * (M_PI / (MAX_GRID - 1));
    // The waves stay within 9500 of 6000 and the noise adds at most 200 either way, so heights lie
    // between -3700 and 15700 and fit int16_t.
    double h = 6000.0 + 5000.0 * sin(3.0 * lng) * sin(2.0 * lat) +
               3000.0 * cos(7.0 * lng + 1.3) * sin(5.0 * lat) +
               1500.0 * sin(23.0 * lng) * cos(19.0 * lat);
    // Integer noise keeps neighbouring normals from being all alike.
    uint32_t k = static_cast<uint32_t>(col) * 73856093u ^ static_cast<uint32_t>(row) * 19349663u;
    k ^= k >> 13;
    k *= 0x5bd1e995u;
    k ^= k >> 15;
    h += static_cast<double>(k % 401) - 200.0;
    return static_cast<int16_t>(h);
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    fputs(text.c_str(), file);
    return fclose(file) == 0;
}

}  // namespace

bool writeSyntheticGlobe(const char* dir) {
    const std::string base(dir);
    std::vector<uint8_t> bytes(2 * MAX_GRID * MAX_GRID);
    for (int row = 0; row < MAX_GRID; row++) {
        for (int col = 0; col < MAX_GRID; col++) {
            putRawHeight(&bytes[2 * (static_cast<size_t>(row) * MAX_GRID + col)],
                         globeHeight(col, row));
        }
    }
    FILE* raw = fopen((base + "globe.raw").c_str(), "wb");
    if (raw == nullptr) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
    if (fclose(raw) != 0 || !written) return false;

    const float background[3] = {0.0f, 0.0f, 0.2f};
    char settings[1024];
    char description[128];
    char launch[PATH_CAP + 256];
    const LaunchValues values = {"globe", base.c_str(), -4000,    2000, 12000, NO_SEA,
                                 2,       MAX_GRID,     MAX_GRID, 1,    "raw"};
    // All formatting precedes the writes in this chain, so a failed formatter leaves no text file
    // behind.
    return formatDescription(description, sizeof description, true, -180, 180, 90, -90,
                             DescriptionExtras{}) &&
           formatLaunch(launch, sizeof launch, values) &&
           formatSettings(settings, sizeof settings, DEFAULT_COLOURS, background, 36) &&
           writeText(base + "globe.ini", description) && writeText(base + "Ulvaro.ini", settings) &&
           writeText(base + "Ulvaro.tmp", launch);
}

void removeSyntheticGlobe(const char* dir) {
    const std::string base(dir);
    for (const char* name : {"globe.raw", "globe.ini", "Ulvaro.ini", "Ulvaro.tmp"})
        remove((base + name).c_str());
    // rmdir removes only an empty folder, so the files have to go first.
    rmdir(dir);
}

bool loadSyntheticGlobe(char* dir, size_t cap) {
    char folder[] = "/tmp/ulvaro-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    snprintf(dir, cap, "%s/", folder);
    if (!writeSyntheticGlobe(dir)) return false;
    silenceStdout();
    viewer = ViewerState{};
    setStartValues();
    // exeDir must name the scratch folder before readLaunchFile, so that the globe's own launch
    // file is the one found.
    snprintf(viewer.exeDir, PATH_CAP, "%s", dir);
    readLaunchFile();
    buildPaths();
    loadTerrain(viewer.heightPath, false);
    restoreStdout();
    return true;
}
