#include "tools/import_dem/import_options.h"

#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "data/grid.h"
#include "tools/import_dem/dem_grid.h"

namespace {

// Heights and thresholds are metres in the viewer's signed 16 bits.
constexpr double LOWEST_HEIGHT = -32767.0;
constexpr double HIGHEST_HEIGHT = 32767.0;
// The viewer lowers the sea to 500 m below its level, still in 16 bits; -32000 is no sea.
constexpr int LOWEST_SEA = -32000;
constexpr int HIGHEST_EXAGGERATION = 1000;
// Well past the largest planet's: a bigger number is a slip of the unit.
constexpr double HIGHEST_RADIUS_KM = 1.0e6;

// The sentence, written into text.
const char* sentence(char* text, size_t cap, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
const char* sentence(char* text, size_t cap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, cap, format, args);
    va_end(args);
    return text;
}

}  // namespace

const char* const BODY_NAMES = "Mercury, Venus, Earth, Moon, Mars";

bool setBodyRadius(ImportOptions* options, const char* name) {
    // Volumetric mean radii, km.
    struct Body {
        const char* name;
        double radiusKm;
    };
    static const Body bodies[] = {
        {"Mercury", 2439.7}, {"Venus", 6051.8}, {"Earth", 6371.0},
        {"Moon", 1737.4},    {"Mars", 3389.5},
    };
    for (const Body& body : bodies) {
        if (strcasecmp(name, body.name) != 0) continue;
        options->hasRadius = true;
        options->radiusKm = body.radiusKm;
        options->body = body.name;
        return true;
    }
    return false;
}

ImportOptions defaultImportOptions() {
    ImportOptions o = {};
    o.viewerDir = ".";
    o.scale = 1.0;
    o.seaLevel = -32000;
    o.shape = -1;
    return o;
}

const char* importOptionsProblem(const ImportOptions& o, char* text, size_t cap) {
    if (o.source == nullptr || o.name == nullptr)
        return sentence(text, cap, "give a source and a dataset name");
    const char* problem = datasetNameProblem(o.name);
    if (problem != nullptr)
        return sentence(text, cap, "the dataset name \"%s\" %s", o.name, problem);
    const char* paths[][2] = {{"the source", o.source},
                              {"--viewer", o.viewerDir},
                              {"--data", o.dataDir},
                              {"--texture", o.texture},
                              {"--make-cull", o.makeCull}};
    for (const auto& path : paths) {
        if (path[1] != nullptr && hasControlCharacter(path[1])) {
            return sentence(text, cap, "%s path holds a control character", path[0]);
        }
    }
    if ((o.cols != 0 || o.rows != 0) &&
        (o.cols < 2 || o.rows < 2 || o.cols > MAX_GRID || o.rows > MAX_GRID)) {
        return sentence(text, cap, "--size %dx%d is outside 2 to %d a side", o.cols, o.rows,
                        MAX_GRID);
    }
    if (o.hasScale && (!std::isfinite(o.scale) || o.scale == 0.0)) {
        return sentence(text, cap, "--scale %g must be a finite number other than 0", o.scale);
    }
    if (o.hasOffset && !std::isfinite(o.offset))
        return sentence(text, cap, "--offset must be a finite number");
    if (o.hasNoData && !std::isfinite(o.noData))
        return sentence(text, cap, "--nodata must be a finite number");
    if (o.hasArea) {
        const double* a = o.area;
        if (!(a[0] < a[1]) || !(a[2] > a[3]))
            return sentence(text, cap, "--area wants west < east and north > south");
        if (a[0] < -360.0 || a[1] > 720.0 || a[1] - a[0] > 360.0 || a[3] < -90.0 || a[2] > 90.0) {
            return sentence(text, cap, "--area %g,%g,%g,%g is not an area in degrees", a[0], a[1],
                            a[2], a[3]);
        }
    }
    if (o.hasThresholds) {
        const double* t = o.thresholds;
        for (int k = 0; k < 3; k++) {
            if (!(t[k] >= LOWEST_HEIGHT && t[k] <= HIGHEST_HEIGHT)) {
                return sentence(
                    text, cap,
                    "--thresholds %g is outside the heights the viewer holds, %g to %g m", t[k],
                    LOWEST_HEIGHT, HIGHEST_HEIGHT);
            }
        }
        if (!(std::lround(t[0]) < std::lround(t[1]) && std::lround(t[1]) < std::lround(t[2]))) {
            return sentence(text, cap, "--thresholds must rise: low < middle < high");
        }
    }
    if (o.seaLevel < LOWEST_SEA || o.seaLevel > HIGHEST_HEIGHT) {
        return sentence(text, cap, "--sea %d is outside %d to %g m", o.seaLevel, LOWEST_SEA,
                        HIGHEST_HEIGHT);
    }
    if (o.hasRadius && !(o.radiusKm > 0.0 && o.radiusKm <= HIGHEST_RADIUS_KM)) {
        return sentence(text, cap, "--radius %g is not a radius in km, above 0 and at most %g",
                        o.radiusKm, HIGHEST_RADIUS_KM);
    }
    if (o.exaggeration < 0 || o.exaggeration > HIGHEST_EXAGGERATION) {
        return sentence(text, cap, "--exaggeration %d is outside 1 to %d", o.exaggeration,
                        HIGHEST_EXAGGERATION);
    }
    return nullptr;
}
