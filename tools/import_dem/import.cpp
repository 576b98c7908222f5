// The import as one call: what import_dem's main does once it has read its command line.
#include "tools/import_dem/import.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "data/file_stamps.h"
#include "data/heights.h"
#include "data/launch.h"
#include "data/loader.h"
#include "data/scene.h"
#include "data/texture_map.h"
#include "tools/import_dem/dem_files.h"
#include "tools/import_dem/dem_grid.h"
#include "tools/import_dem/dem_source.h"
#include "tools/import_dem/gdal_guard.h"

extern char** environ;

namespace {

// The mean radius of Mars, for a source that names no ellipsoid: the viewer's own default.

// The import under way; one per call.
ImportOptions options;
// The source was past the read limit and sampled, not averaged, on the way to the grid.
bool sampledRead = false;

// An existing folder as an absolute path with its trailing "/".
void absoluteFolder(const char* dir, char* out) {
    char resolved[PATH_MAX];
    if (realpath(dir, resolved) == nullptr) importFail("no such folder: %s\n", dir);
    struct stat info;
    if (stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) importFail("not a folder: %s\n", dir);
    if (snprintf(out, PATH_MAX, "%s/", strcmp(resolved, "/") == 0 ? "" : resolved) >= PATH_MAX) {
        importFail("the folder name %s is too long\n", resolved);
    }
}

void joinPath(char* out, const char* dir, const char* name, const char* ext) {
    if (snprintf(out, PATH_CAP, "%s%s%s", dir, name, ext) >= PATH_CAP) {
        importFail("the path %s%s%s is longer than the viewer takes (%d characters)\n", dir, name,
                   ext, PATH_CAP - 1);
    }
}

// Reports a file written, or stops when it could not be.
void reportWrite(const char* path, bool written) {
    if (!written) importFail("cannot write %s: %s\n", path, strerror(errno));
    printf("Wrote      %s\n", path);
}

// Written whole under a new name and renamed over the final one: a reader never sees half a
// file, and a link planted at the final name is replaced, not followed.
void writeFile(const char* path, const void* data, size_t size) {
    reportWrite(path, replaceFile(path, data, size));
}

// Finds the cull table maker: the one named on the command line, the one beside this
// program, or the one this build made.
void findMakeCull(char* out) {
    if (options.makeCull != nullptr) {
        if (access(options.makeCull, X_OK) != 0) {
            importFail("--make-cull %s is not a program that can be run\n", options.makeCull);
        }
        snprintf(out, PATH_MAX, "%s", options.makeCull);
        return;
    }
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        char* slash = strrchr(self, '/');
        if (slash != nullptr) {
            slash[1] = '\0';
            // Installed, both are in the same bin/; a build tree gives each tool a folder.
            for (const char* place : {"make_cull", "../make_cull/make_cull"}) {
                if (snprintf(out, PATH_MAX, "%s%s", self, place) < PATH_MAX &&
                    access(out, X_OK) == 0) {
                    return;
                }
            }
        }
    }
    importFail(
        "a 1404 x 1404 whole globe needs a cull table, but make_cull is not beside "
        "import_dem; give --make-cull PATH, or --no-cull to go without\n");
}

// Runs make_cull on the dataset's own launch file from inside its folder, so that a launch file
// naming its folder "./" works as well as one naming it in full.
void runMakeCull(const char* program, const char* dataDir, const char* cullPath) {
    fflush(stdout);
    char launchName[TEXT_CAP + 8];
    snprintf(launchName, sizeof launchName, "%s.tmp", options.name);
    char launchPath[PATH_CAP];
    joinPath(launchPath, dataDir, launchName, "");
    char* const args[] = {const_cast<char*>(program), launchName, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dataDir);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) importFail("cannot run %s: %s\n", program, strerror(spawned));
    // make_cull says nothing until it is done, some seconds for a whole globe.
    const double start = importSeconds();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        reportProgress("making the cull table", -(importSeconds() - start));
        const struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        importFail("%s %s failed; the dataset is written, but the viewer will draw it uncut\n",
                   program, launchPath);
    }
    if (access(cullPath, R_OK) != 0) importFail("%s did not write %s\n", program, cullPath);
    printf("Wrote      %s\n", cullPath);
}

const char* referencingText(Referencing r) {
    switch (r) {
        case Referencing::degrees:
            return "geographic";
        case Referencing::equirectangular:
            return "equirectangular";
        case Referencing::noCoordinateSystem:
            return "no coordinate system";
        case Referencing::projected:
            return "projected";
        case Referencing::none:
            break;
    }
    return "no georeferencing";
}

// Where the source lies, from the command line or its own georeferencing; refuses what
// cannot be put in degrees.
SourceExtent findExtent(const HeightSource& source) {
    SourceExtent fromFile = {0, 0, 0, 0, 0, 0, false, false};
    const bool georeferenced = source.referencing != Referencing::none;
    const bool straight = georeferenced && extentFromTransform(source.transform, source.width,
                                                               source.height, &fromFile);
    if (georeferenced && !straight) {
        importFail("%s is rotated or sheared; warp it north-up first (gdalwarp)\n", options.source);
    }
    if (options.hasArea) {
        // Given bounds replace the file's; the file still says which way its grid runs.
        if (straight) {
            printf(
                "Warning    --area replaces the bounds of %s's own georeferencing (longitude "
                "%.4f to %.4f, latitude %.4f to %.4f)\n",
                options.source, fromFile.west, fromFile.east, fromFile.south, fromFile.north);
        }
        SourceExtent e = fromFile;
        e.west = options.area[0];
        e.east = options.area[1];
        e.north = options.area[2];
        e.south = options.area[3];
        e.pixelWidth = (e.east - e.west) / source.width;
        e.pixelHeight = (e.north - e.south) / source.height;
        if (!looksLikeDegrees(e))
            importFail("--area %g,%g,%g,%g is not an area in degrees\n", e.west, e.east, e.north,
                       e.south);
        return e;
    }
    if (!georeferenced) {
        importFail(
            "%s has no georeferencing and no area was given; give its area in degrees "
            "with --area W,E,N,S\n",
            options.source);
    }
    if (!looksLikeDegrees(fromFile)) {
        importFail(
            "the coordinates of %s (x %g to %g, y %g to %g) are not degrees; give its area "
            "with --area W,E,N,S\n",
            options.source, fromFile.west, fromFile.east, fromFile.south, fromFile.north);
    }
    return fromFile;
}

// Prints what the heights came to; readWidth x readHeight is what the grid was made from.
void printHeights(const HeightSource& source, const SourceExtent& extent, bool wholeGlobe, int cols,
                  int rows, int readWidth, int readHeight, double scale, double offset,
                  const HeightReport& report) {
    printf("Extent     longitude %.4f to %.4f, latitude %.4f to %.4f%s%s%s\n", extent.west,
           extent.east, extent.south, extent.north, extent.southUp ? ", stored south-up" : "",
           extent.eastLeft ? ", stored east-left" : "", wholeGlobe ? " (whole globe)" : "");
    if (source.referencing != Referencing::projected && !sampledRead && cols == readWidth &&
        rows == readHeight) {
        printf("Grid       %d x %d points, read as the source stores them, not resampled\n", cols,
               rows);
    } else {
        const char* way = cols > readWidth || rows > readHeight ? "interpolated" : "averaged";
        if (sampledRead) way = "sampled";
        if (source.referencing == Referencing::projected) {
            way = sampledRead ? "reprojected from a sample" : "reprojected";
        }
        printf("Grid       %d x %d points, %s from %d x %d\n", cols, rows, way, readWidth,
               readHeight);
    }
    printf("Heights    %d to %d m, median %d m (stored x %g %+g m)\n", report.lowest,
           report.highest, report.median, scale, offset);
    printf("No data    %lld cells, kept as NoData (stored as %d)\n", report.noDataCells,
           IMPORT_NODATA);
    printf("Clamped    %lld cells to -32767 to 32767 m\n", report.clampedCells);
    // The viewer keeps heights relative to the lowest in signed 16 bits.
    if (static_cast<long>(report.highest) - report.lowest > 32767) {
        printf(
            "Warning    the height range is over 32767 m, more than the viewer holds; check "
            "--scale\n");
    }
}

// The folder for the dataset's files, made when it is the default one.
void prepareDataFolder(const char* viewerDir, char* dataDir) {
    if (options.dataDir == nullptr) {
        char made[PATH_MAX];
        joinPath(made, viewerDir, options.name, "");
        if (mkdir(made, 0755) != 0 && errno != EEXIST) {
            importFail("cannot create %s: %s\n", made, strerror(errno));
        }
        absoluteFolder(made, dataDir);
    } else {
        absoluteFolder(options.dataDir, dataDir);
    }
    // A launch file line ends at an apostrophe and holds at most TEXT_CAP - 1 characters.
    if (!options.folderInMemory &&
        (strlen(dataDir) >= TEXT_CAP || strchr(dataDir, '\'') != nullptr ||
         hasControlCharacter(dataDir))) {
        importFail(
            "the data folder %s must be shorter than %d characters and hold no ' or control "
            "character, as the launch file carries it\n",
            dataDir, TEXT_CAP);
    }
}

// Writes the height grid, the description, the texture map when there is one, and the
// launch file into the data folder and beside the viewer.
void writeDataset(const char* dataDir, const char* launchPath, const LaunchValues& launch,
                  const ImportArea& area, bool wholeGlobe, const DescriptionExtras& extras) {
    const int points = launch.cols * launch.rows;
    char path[PATH_CAP];
    // The heights become the file's bytes in place (on a little-endian machine they are
    // already): the grid is written last of all and read no more.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(importHeights);
    for (int i = 0; i < points; i++)
        putRawHeight(&bytes[2 * i], importHeights[i]);
    joinPath(path, dataDir, options.name, ".i16");
    writeFile(path, bytes, static_cast<size_t>(points) * 2);

    char text[2 * PATH_CAP];
    if (!formatDescription(text, sizeof text, wholeGlobe, area.west, area.east, area.north,
                           area.south, extras)) {
        importFail("the description of %s is too long\n", options.name);
    }
    joinPath(path, dataDir, options.name, ".ini");
    writeFile(path, text, strlen(text));

    if (options.texture != nullptr) {
        joinPath(path, dataDir, options.name, ".raw");
        reportWrite(path, writeTextureMap(path, importTexture, launch.cols, launch.rows));
    }

    if (!formatLaunch(text, sizeof text, launch)) importFail("the launch file is too long\n");
    joinPath(path, dataDir, options.name, ".tmp");
    writeFile(path, text, strlen(text));
    if (!options.folderInMemory) writeFile(launchPath, text, strlen(text));
}

// Heights in metres from the source's unit: its own scale and offset are in that unit, a
// scale or offset given by hand already in metres.
void heightConversion(const HeightSource& source, double* scale, double* offset) {
    const double toMetres = options.hasScale ? 1.0 : source.unit.metres;
    *scale = options.hasScale ? options.scale : source.scale * toMetres;
    *offset = options.hasOffset ? options.offset : source.offset * toMetres;
    if (!source.unit.known) {
        printf(
            "Warning    the height unit \"%s\" is not one the importer knows; heights are read "
            "as metres\n",
            source.unitName);
    } else if (source.unit.metres != 1.0 && options.hasScale) {
        printf("Units      the source's heights are in \"%s\"; left to --scale\n", source.unitName);
    } else if (source.unit.metres != 1.0) {
        printf(
            "Units      the source's heights are in \"%s\"%s, %.10g m each; converted to "
            "metres\n",
            source.unitName, source.unitFromCrs ? " (its vertical system)" : "",
            source.unit.metres);
    }
}

// Values that give away an untagged NoData.
void warnOfUntaggedNoData(const HeightSource& source) {
    if (source.hasNoData || !source.hasRange) return;
    double filler = 0.0;
    if (source.eightBit) {
        const int likely = source.lowest > 0.0 && source.highest == 255.0 ? 255 : 0;
        printf(
            "Warning    %s holds 8-bit samples, at most 256 heights, and tags no NoData; if %d "
            "marks cells without data, import again with --nodata %d\n",
            options.source, likely, likely);
    } else if (looksLikeNoDataFiller(source.lowest, &filler)) {
        printf(
            "Warning    the lowest value of %s, %g, looks like a NoData filler, but the source "
            "tags no NoData; if it is one, import again with --nodata %g\n",
            options.source, filler, filler);
    }
}

// A warp leaves NoData all round a projected grid turned to degrees: the grid shrinks to the
// cells with data, so its bounds are those of the source's own cells, to within a cell. The
// cells keep their size; a size given by hand is kept by warping the smaller extent again.
void trimToData(SourceExtent* extent, int* cols, int* rows) {
    CellBox box;
    if (!validBox(*cols, *rows, &box)) return;
    const int width = box.lastCol - box.firstCol + 1;
    const int height = box.lastRow - box.firstRow + 1;
    if (width == *cols && height == *rows) return;
    const double cellWidth = (extent->east - extent->west) / *cols;
    const double cellHeight = (extent->north - extent->south) / *rows;
    const double west = extent->west;
    const double north = extent->north;
    extent->west = west + box.firstCol * cellWidth;
    extent->east = west + (box.lastCol + 1) * cellWidth;
    extent->north = north - box.firstRow * cellHeight;
    extent->south = north - (box.lastRow + 1) * cellHeight;
    if (options.cols != 0) {
        sampledRead = readHeightBand(*extent, *cols, *rows) || sampledRead;
        return;
    }
    cropToBox(*cols, box);
    // The viewer's grid is at least 2 a side.
    *cols = width < 2 ? 2 : width;
    *rows = height < 2 ? 2 : height;
}

// What the source's datum and ellipsoid go by: the datum's own name where it has one, else
// the ellipsoid's ("GRS 1980" for a datum GDAL calls "D_unknown").
const char* datumName(const HeightSource& source) {
    static char name[96];
    const char* datum = source.datum;
    if (datum[0] != '\0' && strcasestr(datum, "unknown") == nullptr &&
        strcasestr(datum, "not specified") == nullptr &&
        strcasestr(datum, "not_specified") == nullptr) {
        return datum;
    }
    if (source.ellipsoid[0] == '\0') return "its datum";
    snprintf(name, sizeof name, "the %s ellipsoid", source.ellipsoid);
    return name;
}

// The radius of the body, from the command line, the source's ellipsoid or the viewer's
// default, and where it came from.
double bodyRadius(const HeightSource& source) {
    if (options.hasRadius) {
        printf("Body       mean radius %.1f km", options.radiusKm);
        if (options.body != nullptr) {
            printf(", %s's, from --body", options.body);
        } else {
            printf(", from --radius");
        }
        if (source.hasRadius) {
            printf(" (the source's ellipsoid has %.1f km)", source.radiusKm);
        }
        printf("\n");
        return options.radiusKm;
    }
    if (source.hasRadius) {
        printf("Body       mean radius %.1f km, of the source's ellipsoid, %s\n", source.radiusKm,
               source.ellipsoid[0] != '\0' ? source.ellipsoid : "unnamed");
        return source.radiusKm;
    }
    printf(
        "Body       mean radius %.1f km, the Mars default: %s names no ellipsoid; give --radius "
        "or --body for another body\n",
        DEFAULT_RADIUS_KM, options.source);
    return DEFAULT_RADIUS_KM;
}

// The part of the source the window asks for: its extent (and for a source read cell by cell,
// its cells into *read) and the grid it makes, the source's own cells within MAX_GRID a side.
void openWindow(const HeightSource& source, bool warped, SourceExtent* extent, CellWindow* read,
                int* cols, int* rows) {
    const double* w = options.window;
    if (warped) {
        // The warp reads what the window needs; its cells are the size GDAL suggests.
        extent->west = std::fmax(w[0], extent->west);
        extent->east = std::fmin(w[1], extent->east);
        extent->north = std::fmin(w[2], extent->north);
        extent->south = std::fmax(w[3], extent->south);
        if (!(extent->west < extent->east) || !(extent->south < extent->north)) {
            importFail("the window %g,%g,%g,%g lies outside %s\n", w[0], w[1], w[2], w[3],
                       options.source);
        }
        *read = {0, 0,
                 std::max(2, static_cast<int>(std::lround((extent->east - extent->west) /
                                                          std::fabs(source.transform[1])))),
                 std::max(2, static_cast<int>(std::lround((extent->north - extent->south) /
                                                          std::fabs(source.transform[5]))))};
    } else if (!windowCells(*extent, source.width, source.height, spansWholeGlobe(*extent), w, read,
                            extent)) {
        importFail("the window %g,%g,%g,%g lies outside %s\n", w[0], w[1], w[2], w[3],
                   options.source);
    }
    chooseGridSize(read->width, read->height, false, cols, rows);
    printf("Window     longitude %.6f to %.6f, latitude %.6f to %.6f: %d x %d cells\n",
           extent->west, extent->east, extent->south, extent->north, read->width, read->height);
}

// The stamps of every file GDAL read for the source, for a cache to tell when one changes.
void writeFileList(const char* path) {
    static char text[1 << 16];
    size_t used = 0;
    text[0] = '\0';
    for (const char* const* file = heightSourceFiles(); file != nullptr && *file != nullptr;
         file++) {
        // A file GDAL named that cannot be looked at (a name of its own virtual files) is not
        // one a cache could see change.
        struct stat info;
        if (stat(*file, &info) != 0) continue;
        if (!appendFileStamp(*file, text, sizeof text, &used)) {
            importFail("the list of the files of %s is longer than %zu bytes\n", options.source,
                       sizeof text);
        }
    }
    writeFile(path, text, used);
}

}  // namespace

void runImport(const ImportOptions& given) {
    options = given;
    sampledRead = false;
    char problem[512];
    if (importOptionsProblem(options, problem, sizeof problem) != nullptr) {
        importFail("%s\n", problem);
    }
    char viewerDir[PATH_MAX];
    absoluteFolder(options.viewerDir, viewerDir);
    char launchPath[PATH_CAP];
    joinPath(launchPath, viewerDir, "Ulvaro.tmp", "");

    HeightSource source;
    openHeightSource(options.source, options.hasNoData, options.noData, options.readLimit, &source);
    printf("Source     %s (%s, %s): %d x %d points\n", options.source, source.driver,
           referencingText(source.referencing), source.storedWidth, source.storedHeight);
    SourceExtent extent = findExtent(source);
    // Given an area, the warp goes to that area as it stands.
    const bool warped = source.referencing == Referencing::projected;
    int cols = options.cols;
    int rows = options.rows;
    // What the grid is made from: the source's cells, or those of the window asked for.
    CellWindow read = {0, 0, source.storedWidth, source.storedHeight};
    if (options.hasWindow) openWindow(source, warped, &extent, &read, &cols, &rows);
    if (warped) {
        printf("Reproject  from %s to longitude and latitude on %s\n", source.projection,
               datumName(source));
        if (cols == 0) chooseGridSize(source.width, source.height, false, &cols, &rows);
        sampledRead = readHeightBand(extent, cols, rows);
        if (!options.hasArea && !options.hasWindow) trimToData(&extent, &cols, &rows);
        source.width = cols;
        source.height = rows;
    }
    const bool wholeGlobe = spansWholeGlobe(extent);
    const bool sphere = options.shape >= 0 ? options.shape == 1 : wholeGlobe;
    if (cols == 0) chooseGridSize(source.width, source.height, wholeGlobe, &cols, &rows);
    const bool wantCull =
        wholeGlobe && sphere && cols == MAX_GRID && rows == MAX_GRID && !options.noCull;
    char makeCull[PATH_MAX] = "";
    if (wantCull) findMakeCull(makeCull);

    // Everything is read and checked before the first file is written.
    double scale = 1.0;
    double offset = 0.0;
    heightConversion(source, &scale, &offset);
    if (!warped) {
        sampledRead = options.hasWindow
                          ? readSourceWindow(read.x, read.y, read.width, read.height, cols, rows)
                          : readHeightBand(extent, cols, rows);
    }
    // A source past the read limit had no range scan: the values read stand in for its cells.
    if (!source.hasNoData && !source.hasRange) {
        source.hasRange = rangeOfValues(cols * rows, &source.lowest, &source.highest);
    }
    warnOfUntaggedNoData(source);
    HeightReport report;
    if (!buildHeights(cols, rows, scale, offset, extent.southUp, extent.eastLeft, &report)) {
        importFail("band 1 of %s holds no valid height\n", options.source);
    }
    closeHeightSource();
    printHeights(source, extent, wholeGlobe, cols, rows, read.width, read.height, scale, offset,
                 report);
    const double radiusKm = bodyRadius(source);

    const ImportArea area = roundAreaOutward(extent, wholeGlobe);
    DescriptionExtras extras = {};
    // A whole globe is exactly 360 by 180 degrees; elsewhere the poles still bound latitudes
    // that arrive a rounding error past them.
    extras.hasBounds = true;
    extras.west = wholeGlobe ? area.west : extent.west;
    extras.east = wholeGlobe ? area.east : extent.east;
    extras.north = wholeGlobe ? area.north : std::fmin(extent.north, 90.0);
    extras.south = wholeGlobe ? area.south : std::fmax(extent.south, -90.0);
    extras.hasRadius = true;
    extras.radiusKm = radiusKm;
    extras.hasNoData = report.noDataCells > 0;
    extras.noData = IMPORT_NODATA;
    snprintf(extras.unit, sizeof extras.unit, "%s", source.unit.word);
    int low = report.lowest;
    int mid = report.median;
    int high = report.highest;
    if (options.hasThresholds) {
        low = static_cast<int>(std::lround(options.thresholds[0]));
        mid = static_cast<int>(std::lround(options.thresholds[1]));
        high = static_cast<int>(std::lround(options.thresholds[2]));
    }
    // The viewer's colouring divides by the gaps between the thresholds.
    if (mid <= low) mid = low + 1;
    if (high <= mid) high = mid + 1;
    double eastWest = 0.0;
    double northSouth = 0.0;
    groundExtentKm(extras.west, extras.east, extras.north, extras.south, radiusKm, &eastWest,
                   &northSouth);
    const int exaggeration = options.exaggeration > 0
                                 ? options.exaggeration
                                 : chooseExaggeration(report.lowest, report.highest,
                                                      std::fmax(eastWest, northSouth), sphere);
    printf("Area       west %d, east %d, north %d, south %d, as a %s\n", area.west, area.east,
           area.north, area.south, sphere ? "sphere" : "flat patch");
    printf("Launch     thresholds %d %d %d, %s, exaggeration %d\n", low, mid, high,
           options.seaLevel == -32000 ? "no sea" : "sea level set", exaggeration);

    if (options.texture != nullptr) {
        bool flipRows = false;
        bool flipCols = false;
        readTextureImage(options.texture, cols, rows, &flipRows, &flipCols);
        orientTexture(cols, rows, flipRows, flipCols);
    }

    char dataDir[PATH_MAX];
    prepareDataFolder(viewerDir, dataDir);
    const char* launchFolder = options.folderInMemory ? "./" : dataDir;
    const LaunchValues launch = {options.name, launchFolder,     low,          mid,
                                 high,         options.seaLevel, exaggeration, cols,
                                 rows,         sphere ? 1 : 0,   "i16"};
    writeDataset(dataDir, launchPath, launch, area, wholeGlobe, extras);
    if (wantCull) {
        char cullPath[PATH_CAP];
        joinPath(cullPath, dataDir, "Mars.cul", "");
        runMakeCull(makeCull, dataDir, cullPath);
    }
    if (options.fileListPath != nullptr) writeFileList(options.fileListPath);
    guardGdalFiles(false);
}
