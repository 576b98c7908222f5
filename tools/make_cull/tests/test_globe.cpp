/*
 * Builds a synthetic planet in one static height grid and writes it as four files: raw 16-bit
 * heights, a description, a launch file and settings. The base terrain is assigned to each grid
 * point first, and the volcanoes, craters, spikes and noise are then added on top, so the base
 * pass must stay first. One random state runs through craters, spikes and noise in turn, so adding
 * or reordering a draw changes everything after it.
 */
#include "tools/make_cull/tests/test_globe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/viewer_state.h"
#include "data/default_settings.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/heights.h"
#include "data/launch.h"
#include "data/settings.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RAD = PI / 180.0;

// Heights of the globe, row-major as the file stores them.
float relief[MAX_GRID * MAX_GRID];
uint8_t fileBytes[MAX_GRID * MAX_GRID * 2];

// The state wraps modulo 2^32. The shift drops the low eight bits, which repeat soonest in such a
// generator, and leaves 24.
uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

double unit(uint32_t& state) {
    // 16777216 is 2^24, so the result runs from 0 up to but not including 1.
    return nextRandom(state) / 16777216.0;
}

double lngOf(int col) {
    return col * 360.0 / MAX_GRID;
}

// Dividing by MAX_GRID - 1 puts the first and last rows exactly on the poles; longitude divides by
// MAX_GRID because 360 degrees is column 0 again.
double latOf(int row) {
    return 90.0 - row * 180.0 / (MAX_GRID - 1);
}

// Adds profile(angular distance in degrees) around (lng, lat) out to `reach` degrees.
template <typename Profile>
void addFeature(double lng, double lat, double reach, Profile profile) {
    const int row0 = std::max(0, static_cast<int>((90.0 - lat - reach) * (MAX_GRID - 1) / 180.0));
    const int row1 =
        std::min(MAX_GRID - 1, static_cast<int>((90.0 - lat + reach) * (MAX_GRID - 1) / 180.0) + 1);
    for (int r = row0; r <= row1; r++) {
        const double phi = latOf(r) * RAD;
        // Every column is tested, since a feature near a pole can span all meridians; the cosine
        // takes care of the wrap at 360.
        for (int c = 0; c < MAX_GRID; c++) {
            const double cosD =
                sin(phi) * sin(lat * RAD) + cos(phi) * cos(lat * RAD) * cos((lngOf(c) - lng) * RAD);
            // Rounding can push the cosine just past 1, where acos would return NaN.
            const double d = acos(std::max(-1.0, std::min(1.0, cosD))) / RAD;
            if (d < reach) relief[r * MAX_GRID + c] += static_cast<float>(profile(d));
        }
    }
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = fwrite(data, 1, size, f) == size;
    // fclose comes first so that the file is closed even after a short write; it also reports data
    // that failed to flush.
    return fclose(f) == 0 && written;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeFile(path, text.data(), text.size());
}

}  // namespace

bool writeTestGlobe(const char* folder) {
    for (int r = 0; r < MAX_GRID; r++) {
        const double phi = latOf(r) * RAD;
        for (int c = 0; c < MAX_GRID; c++) {
            const double theta = lngOf(c) * RAD;
            // Broad swells, and a northern lowland behind a slope.
            double h = 1500.0 * sin(2.0 * theta) * cos(phi) + 1000.0 * sin(3.0 * phi);
            // 0 up to latitude 25, 1 from 40: at 32.5 it is 0.5 and the ground drops 2000.
            const double north = std::max(0.0, std::min(1.0, (latOf(r) - 25.0) / 15.0));
            h -= 4000.0 * north;
            // A plateau round the south pole, ending in a cliff two rows high.
            if (latOf(r) < -84.0) h += 3500.0;
            // A fault scarp along a meridian.
            if (latOf(r) > -40.0 && latOf(r) < 40.0 && lngOf(c) > 171.0 && lngOf(c) < 176.0)
                h += 3000.0;
            relief[r * MAX_GRID + c] = static_cast<float>(h);
        }
    }
    // Longitude, latitude, peak height, radius in degrees.
    const double volcanoes[][4] = {
        {240.0, 18.0, 16000.0, 7.0}, {250.0, 0.0, 12000.0, 5.0},  {110.0, -10.0, 9000.0, 4.0},
        {30.0, 60.0, 8000.0, 3.0},   {300.0, -75.0, 7000.0, 3.0}, {75.0, 85.0, 6000.0, 2.0},
    };
    for (const auto& v : volcanoes) {
        const double height = v[2];
        const double radius = v[3];
        addFeature(v[0], v[1], radius,
                   [=](double d) { return height * pow(1.0 - d / radius, 1.5); });
    }
    uint32_t state = 20240613u;
    for (int i = 0; i < 80; i++) {
        const double lng = 360.0 * unit(state);
        // The arcsine spreads craters evenly by area; uniform latitudes would crowd the poles.
        const double lat = asin(2.0 * unit(state) - 1.0) / RAD;
        // From 0.4 to just under 8 degrees, with small craters favoured: a draw of 0.5 gives about
        // 1.8.
        const double radius = 0.4 * pow(20.0, unit(state));
        // At 1.5 radii the rim term has faded to almost nothing, so the cut-off leaves no step.
        addFeature(lng, lat, 1.5 * radius, [=](double d) {
            const double bowl = d < radius ? -2500.0 * (1.0 - (d / radius) * (d / radius)) : 0.0;
            const double rim = (d - radius) / (0.12 * radius);
            return bowl + 1200.0 * exp(-rim * rim);
        });
    }
    for (int i = 0; i < 30; i++) {
        const int c = static_cast<int>(nextRandom(state) % MAX_GRID);
        const int r = static_cast<int>(nextRandom(state) % MAX_GRID);
        // Single-point spikes; two on the same point add up.
        relief[r * MAX_GRID + c] += 9000.0f;
    }
    for (int i = 0; i < MAX_GRID * MAX_GRID; i++) {
        const double noise = 250.0 * (2.0 * unit(state) - 1.0);
        // The limits also keep the value within int16_t for the cast below.
        const double h = std::max(-8200.0, std::min(21000.0, relief[i] + noise));
        // Zero marks a hole in a height file, so the relief never stores it.
        const int16_t v = static_cast<int16_t>(h == 0.0 ? 1.0 : h);
        putRawHeight(fileBytes + 2 * i, v);
    }

    // File names are appended directly, so folder must end with a separator.
    const std::string dir = folder;
    const float background[3] = {0.0f, 0.0f, 0.0f};
    char settings[1024];
    char description[128];
    char launch[PATH_CAP + 256];
    const LaunchValues values = {"cullglobe", dir.c_str(), -8000,    0, 14000, NO_SEA,
                                 12,          MAX_GRID,    MAX_GRID, 1, "i16"};
    // All three texts are formatted before the first write, so a formatting failure creates no
    // files; a failed write leaves the earlier ones in place.
    return formatDescription(description, sizeof description, true, -180, 180, 90, -90,
                             DescriptionExtras{}) &&
           formatLaunch(launch, sizeof launch, values) &&
           formatSettings(settings, sizeof settings, DEFAULT_COLOURS, background, 36) &&
           writeFile(dir + "cullglobe.i16", fileBytes, sizeof fileBytes) &&
           writeText(dir + "cullglobe.ini", description) && writeText(dir + "Ulvaro.tmp", launch) &&
           writeText(dir + "Ulvaro.ini", settings);
}
