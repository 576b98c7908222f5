// Writes the demo files. Everything is built in static buffers; nothing is allocated.
#include "tools/make_demo/demo_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/description.h"
#include "data/heights.h"
#include "data/launch.h"
#include "data/settings.h"
#include "tools/make_demo/demo_terrain.h"

namespace {

constexpr int PATCH_POINTS = PATCH_COLS * PATCH_ROWS;
constexpr int PATH_SIZE = 4096;

uint8_t heightBytes[DEMO_POINTS * 2];
// One byte more than the DEM so that a longer file is noticed.
uint8_t patchBytes[PATCH_POINTS * 2 + 1];

// A user colour scale in the planet's own tones, dark basalt to bright dust and ice; a
// near-black blue sky; one screenshot every ten degrees of a turn.
const float DEMO_COLOURS[SETTINGS_COLOURS][3] = {
    {0.10f, 0.05f, 0.05f}, {0.20f, 0.09f, 0.06f}, {0.32f, 0.14f, 0.08f}, {0.44f, 0.20f, 0.10f},
    {0.55f, 0.27f, 0.13f}, {0.65f, 0.34f, 0.17f}, {0.74f, 0.42f, 0.22f}, {0.82f, 0.50f, 0.28f},
    {0.88f, 0.59f, 0.36f}, {0.92f, 0.68f, 0.46f}, {0.95f, 0.77f, 0.58f}, {0.98f, 0.87f, 0.74f},
    {1.00f, 1.00f, 1.00f},
};
const float DEMO_SKY[3] = {0.02f, 0.02f, 0.06f};
constexpr int DEMO_TURN_FRAMES = 36;

void joinPath(char* out, const char* dir, const char* name) {
    const int n = snprintf(out, PATH_SIZE, "%s%s", dir, name);
    if (n < 0 || n >= PATH_SIZE) demoFail("the path %s%s is too long\n", dir, name);
}

void writeBytes(const char* dir, const char* name, const void* data, size_t size) {
    char path[PATH_SIZE];
    joinPath(path, dir, name);
    FILE* file = fopen(path, "wb");
    if (file == nullptr) demoFail("cannot create %s: %s\n", path, strerror(errno));
    const size_t written = fwrite(data, 1, size, file);
    if (fclose(file) != 0 || written != size) demoFail("cannot write %s\n", path);
}

void writeText(const char* dir, const char* name, const char* text) {
    writeBytes(dir, name, text, strlen(text));
}

void makeFolder(const char* dir, const char* name) {
    char path[PATH_SIZE];
    joinPath(path, dir, name);
    if (mkdir(path, 0755) != 0 && errno != EEXIST) {
        demoFail("cannot create the folder %s: %s\n", path, strerror(errno));
    }
}

void writeLaunch(const char* dir, const char* name, const LaunchValues& values) {
    char text[PATH_SIZE + 256];
    if (!formatLaunch(text, sizeof text, values))
        demoFail("launch file %s%s too long\n", dir, name);
    writeText(dir, name, text);
}

// A description of whole-degree bounds and no extras.
void writeDescription(const char* dir, const char* name, bool wholeGlobe, int west, int east,
                      int north, int south) {
    char text[128];
    if (!formatDescription(text, sizeof text, wholeGlobe, west, east, north, south,
                           DescriptionExtras{})) {
        demoFail("description %s%s too long\n", dir, name);
    }
    writeText(dir, name, text);
}

// Copies the Jacksboro DEM and returns its lowest and highest heights.
void copyPatch(const char* dataDir, const char* sourcePath, int* lowest, int* highest) {
    FILE* file = fopen(sourcePath, "rb");
    if (file == nullptr) demoFail("cannot open the DEM %s: %s\n", sourcePath, strerror(errno));
    const size_t got = fread(patchBytes, 1, sizeof patchBytes, file);
    fclose(file);
    if (got > PATCH_POINTS * 2) {
        demoFail("the DEM %s is longer than %d bytes (%d x %d heights)\n", sourcePath,
                 PATCH_POINTS * 2, PATCH_COLS, PATCH_ROWS);
    }
    if (got < PATCH_POINTS * 2) {
        demoFail("the DEM %s holds %zu bytes, not %d (%d x %d heights)\n", sourcePath, got,
                 PATCH_POINTS * 2, PATCH_COLS, PATCH_ROWS);
    }
    *lowest = 32767;
    *highest = -32768;
    for (int i = 0; i < PATCH_POINTS; i++) {
        const int h = static_cast<int16_t>(patchBytes[2 * i] | patchBytes[2 * i + 1] << 8);
        if (h < *lowest) *lowest = h;
        if (h > *highest) *highest = h;
    }
    writeBytes(dataDir, "jacksboro.i16", patchBytes, PATCH_POINTS * 2);
}

}  // namespace

void demoFail(const char* format, ...) {
    fputs("make_demo: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    exit(1);
}

void writeDemoSet(const char* exeDir, const char* jacksboroPath) {
    char dataDir[PATH_SIZE];
    joinPath(dataDir, exeDir, "demo/");
    makeFolder(exeDir, "demo");
    makeFolder(exeDir, "screenshots");
    // The DEM first: a bad one is refused before the globe's build time is spent.
    int lowest = 0;
    int highest = 0;
    copyPatch(dataDir, jacksboroPath, &lowest, &highest);

    buildDemoHeights();
    buildDemoTexture();
    for (int i = 0; i < DEMO_POINTS; i++)
        putRawHeight(heightBytes + 2 * i, demoHeights[i]);
    writeBytes(dataDir, "MarsDemo.i16", heightBytes, sizeof heightBytes);
    writeBytes(dataDir, "MarsDemo.raw", demoTexture, sizeof demoTexture);
    writeDescription(dataDir, "MarsDemo.ini", true, -180, 180, 90, -90);
    // Blue lowlands, green at the datum, red and white up the great volcanoes; exaggerated
    // ten times, the relief stands out against a 45-unit globe without hiding its shape.
    const LaunchValues globe = {"MarsDemo", dataDir,   -8000,     0, 14000, NO_SEA,
                                10,         DEMO_SIZE, DEMO_SIZE, 1, "i16"};
    writeLaunch(dataDir, "globe.tmp", globe);
    writeLaunch(exeDir, "Ulvaro.tmp", globe);
    char settings[1024];
    if (!formatSettings(settings, sizeof settings, DEMO_COLOURS, DEMO_SKY, DEMO_TURN_FRAMES))
        demoFail("settings too long\n");
    writeText(exeDir, "Ulvaro.ini", settings);

    writeDescription(dataDir, "jacksboro.ini", false, -85, -84, 37, 36);
    const LaunchValues patch = {"jacksboro", dataDir, lowest, (lowest + highest) / 2,
                                highest,     NO_SEA,  4,      PATCH_COLS,
                                PATCH_ROWS,  0,       "i16"};
    writeLaunch(dataDir, "patch.tmp", patch);
}
