// import_dem: turns a raster that GDAL reads (GeoTIFF, PDS3, ENVI, ASCII grids, ...) into a
// dataset the viewer loads: the raw height grid, its description, a launch file beside the
// viewer, optionally a texture map, and for a full-size whole globe its cull table.
#include <getopt.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/viewer_state.h"
#include "data/description.h"
#include "data/launch.h"
#include "tools/import_dem/dem_grid.h"
#include "tools/import_dem/dem_source.h"

extern char** environ;

namespace {

const char* const USAGE =
    "usage: import_dem [options] <source> <name>\n"
    "Turns any raster GDAL opens into the dataset <name> for the viewer.\n"
    "  -v, --viewer DIR        folder of the viewer's executable; its launch file Ulvaro.tmp is\n"
    "                          written there (default: the current folder)\n"
    "  -d, --data DIR          folder for the dataset's files (default: <viewer>/<name>/)\n"
    "  -s, --size COLSxROWS    grid size, at most 1404 a side (default: the source's shape\n"
    "                          within 1404 a side; 1404x1404 for a whole globe)\n"
    "      --scale F           metres per stored unit (default: the band's own scale, or 1)\n"
    "      --offset M          metres added after scaling (default: the band's own, or 0)\n"
    "      --nodata H          height given to no-data cells (default: the lowest valid one)\n"
    "      --area W,E,N,S      area in degrees, for a source without georeferencing or to\n"
    "                          override it\n"
    "      --thresholds L,M,H  colour thresholds in metres (default: lowest, median, highest)\n"
    "      --sea H             sea level in metres (default: no sea)\n"
    "  -x, --exaggeration N    vertical exaggeration (default: chosen to show the relief)\n"
    "      --sphere, --flat    the shape (default: a sphere for a whole globe, else flat)\n"
    "  -t, --texture IMAGE     8-bit colour image of the same area, for the texture map\n"
    "      --make-cull PATH    the cull table maker (default: make_cull beside import_dem)\n"
    "      --no-cull           do not make a cull table\n"
    "  -h, --help\n";

// What the command line asked for.
struct ImportOptions {
    const char* source;
    const char* name;
    const char* viewerDir;
    const char* dataDir;
    int cols;  // 0: chosen from the source
    int rows;
    bool hasScale;
    double scale;
    bool hasOffset;
    double offset;
    bool hasFill;
    double fill;
    bool hasArea;
    double area[4];  // west, east, north, south
    bool hasThresholds;
    int thresholds[3];
    int seaLevel;
    int exaggeration;  // 0: chosen
    int shape;         // -1 chosen, 0 flat, 1 sphere
    const char* texture;
    const char* makeCull;
    bool noCull;
};

ImportOptions options = {
    nullptr, nullptr,      ".",   nullptr,   0,      0, false, 1.0,     false,   0.0,  false, 0.0,
    false,   {0, 0, 0, 0}, false, {0, 0, 0}, -32000, 0, -1,    nullptr, nullptr, false};

[[noreturn]] void usageFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void usageFail(const char* format, ...) {
    fputs("import_dem: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputs("\n", stderr);
    fputs(USAGE, stderr);
    exit(2);
}

double numberArg(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const double value = strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) {
        usageFail("%s wants a number, not \"%s\"", option, text);
    }
    return value;
}

int wholeArg(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
        usageFail("%s wants a whole number, not \"%s\"", option, text);
    }
    return static_cast<int>(value);
}

// Splits "a,b,c" into count numbers.
void listArg(const char* option, const char* text, int count, double* out) {
    char copy[256];
    if (snprintf(copy, sizeof copy, "%s", text) >= static_cast<int>(sizeof copy)) {
        usageFail("%s: \"%s\" is too long", option, text);
    }
    char* rest = copy;
    for (int k = 0; k < count; k++) {
        char* comma = strchr(rest, ',');
        if ((comma == nullptr) != (k == count - 1)) {
            usageFail("%s wants %d numbers separated by commas, not \"%s\"", option, count, text);
        }
        if (comma != nullptr) *comma = '\0';
        out[k] = numberArg(option, rest);
        rest = comma != nullptr ? comma + 1 : rest;
    }
}

void parseOptions(int argc, char** argv) {
    enum { SCALE = 1000, OFFSET, NODATA, AREA, THRESHOLDS, SEA, SPHERE, FLAT, MAKE_CULL, NO_CULL };
    static const option longOptions[] = {
        {"viewer", required_argument, nullptr, 'v'},
        {"data", required_argument, nullptr, 'd'},
        {"size", required_argument, nullptr, 's'},
        {"scale", required_argument, nullptr, SCALE},
        {"offset", required_argument, nullptr, OFFSET},
        {"nodata", required_argument, nullptr, NODATA},
        {"area", required_argument, nullptr, AREA},
        {"thresholds", required_argument, nullptr, THRESHOLDS},
        {"sea", required_argument, nullptr, SEA},
        {"exaggeration", required_argument, nullptr, 'x'},
        {"sphere", no_argument, nullptr, SPHERE},
        {"flat", no_argument, nullptr, FLAT},
        {"texture", required_argument, nullptr, 't'},
        {"make-cull", required_argument, nullptr, MAKE_CULL},
        {"no-cull", no_argument, nullptr, NO_CULL},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":v:d:s:x:t:h", longOptions, nullptr)) != -1) {
        double numbers[4];
        switch (c) {
            case 'v':
                options.viewerDir = optarg;
                break;
            case 'd':
                options.dataDir = optarg;
                break;
            case 's': {
                int used = 0;
                if (sscanf(optarg, "%dx%d%n", &options.cols, &options.rows, &used) != 2 ||
                    optarg[used] != '\0' || options.cols < 2 || options.rows < 2 ||
                    options.cols > MAX_GRID || options.rows > MAX_GRID) {
                    usageFail("--size wants COLSxROWS, each 2 to %d, not \"%s\"", MAX_GRID, optarg);
                }
                break;
            }
            case SCALE:
                options.hasScale = true;
                options.scale = numberArg("--scale", optarg);
                break;
            case OFFSET:
                options.hasOffset = true;
                options.offset = numberArg("--offset", optarg);
                break;
            case NODATA:
                options.hasFill = true;
                options.fill = numberArg("--nodata", optarg);
                break;
            case AREA:
                options.hasArea = true;
                listArg("--area", optarg, 4, options.area);
                break;
            case THRESHOLDS:
                options.hasThresholds = true;
                listArg("--thresholds", optarg, 3, numbers);
                for (int k = 0; k < 3; k++)
                    options.thresholds[k] = static_cast<int>(std::lround(numbers[k]));
                break;
            case SEA:
                options.seaLevel = wholeArg("--sea", optarg);
                break;
            case 'x':
                options.exaggeration = wholeArg("--exaggeration", optarg);
                break;
            case SPHERE:
                options.shape = 1;
                break;
            case FLAT:
                options.shape = 0;
                break;
            case 't':
                options.texture = optarg;
                break;
            case MAKE_CULL:
                options.makeCull = optarg;
                break;
            case NO_CULL:
                options.noCull = true;
                break;
            case 'h':
                fputs(USAGE, stdout);
                exit(0);
            case ':':
                usageFail("%s needs a value", argv[optind - 1]);
            default:
                usageFail("unknown option %s", argv[optind - 1]);
        }
    }
    if (argc - optind != 2) usageFail("give a source and a dataset name");
    options.source = argv[optind];
    options.name = argv[optind + 1];

    const double* a = options.area;
    if (options.hasArea && (a[0] >= a[1] || a[2] <= a[3])) {
        usageFail("--area wants west < east and north > south");
    }
    const int* t = options.thresholds;
    if (options.hasThresholds && !(t[0] < t[1] && t[1] < t[2])) {
        usageFail("--thresholds must rise: low < middle < high");
    }
    if (options.exaggeration < 0) usageFail("--exaggeration must be at least 1");
    // The launch file ends a text field at an apostrophe or a line end.
    const char* n = options.name;
    if (n[0] == '\0' || strpbrk(n, "/'\n") != nullptr || strlen(n) >= TEXT_CAP) {
        usageFail("the dataset name \"%s\" must be a plain file name without ' or /", n);
    }
}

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

void writeFile(const char* path, const void* data, size_t size) {
    FILE* file = fopen(path, "wb");
    if (file == nullptr) importFail("cannot create %s: %s\n", path, strerror(errno));
    const size_t written = fwrite(data, 1, size, file);
    if (fclose(file) != 0 || written != size) importFail("cannot write %s\n", path);
    printf("Wrote      %s\n", path);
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
            if (snprintf(out, PATH_MAX, "%smake_cull", self) < PATH_MAX && access(out, X_OK) == 0) {
                return;
            }
        }
    }
#ifdef MAKE_CULL_BUILT
    if (access(MAKE_CULL_BUILT, X_OK) == 0) {
        snprintf(out, PATH_MAX, "%s", MAKE_CULL_BUILT);
        return;
    }
#endif
    importFail(
        "a 1404 x 1404 whole globe needs a cull table, but make_cull is not beside "
        "import_dem; give --make-cull PATH, or --no-cull to go without\n");
}

void runMakeCull(const char* program, const char* launchPath, const char* cullPath) {
    fflush(stdout);
    char* const args[] = {const_cast<char*>(program), const_cast<char*>(launchPath), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, nullptr, nullptr, args, environ);
    if (spawned != 0) importFail("cannot run %s: %s\n", program, strerror(spawned));
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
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
        case Referencing::otherProjection:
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
    if (source.referencing == Referencing::otherProjection) {
        importFail(
            "%s is in a projection (%s) that cannot be expressed in degrees; reproject it "
            "to longitude and latitude first, for example with gdalwarp -t_srs "
            "'+proj=longlat +R=3396190 +no_defs', or give --area W,E,N,S\n",
            options.source, source.projection);
    }
    if (!looksLikeDegrees(fromFile)) {
        importFail(
            "the coordinates of %s (x %g to %g, y %g to %g) are not degrees; give its area "
            "with --area W,E,N,S\n",
            options.source, fromFile.west, fromFile.east, fromFile.south, fromFile.north);
    }
    return fromFile;
}

// Prints what the heights came to.
void printHeights(const HeightSource& source, const SourceExtent& extent, bool wholeGlobe, int cols,
                  int rows, double scale, double offset, const HeightReport& report) {
    printf("Extent     longitude %.4f to %.4f, latitude %.4f to %.4f%s%s%s\n", extent.west,
           extent.east, extent.south, extent.north, extent.southUp ? ", stored south-up" : "",
           extent.eastLeft ? ", stored east-left" : "", wholeGlobe ? " (whole globe)" : "");
    printf("Grid       %d x %d points, %s from %d x %d\n", cols, rows,
           cols > source.width || rows > source.height ? "interpolated" : "averaged", source.width,
           source.height);
    printf("Heights    %d to %d m, median %d m (stored x %g %+g m)\n", report.lowest,
           report.highest, report.median, scale, offset);
    printf("No data    %lld cells, set to %d m\n", report.noDataCells, report.fill);
    printf("Clamped    %lld cells to the signed 16-bit range\n", report.clampedCells);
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
    if (strlen(dataDir) >= TEXT_CAP || strchr(dataDir, '\'') != nullptr) {
        importFail("the data folder %s must be shorter than %d characters and hold no '\n", dataDir,
                   TEXT_CAP);
    }
}

// Writes the height grid, the description, the texture map when there is one, and the
// launch file into the data folder and beside the viewer.
void writeDataset(const char* dataDir, const char* launchPath, const LaunchValues& launch,
                  const ImportArea& area, bool wholeGlobe) {
    const int points = launch.cols * launch.rows;
    char path[PATH_CAP];
    static uint8_t bytes[IMPORT_POINTS * 2];
    for (int i = 0; i < points; i++) {
        const uint16_t bits = static_cast<uint16_t>(importHeights[i]);
        bytes[2 * i] = static_cast<uint8_t>(bits & 0xff);
        bytes[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
    }
    joinPath(path, dataDir, options.name, ".i16");
    writeFile(path, bytes, static_cast<size_t>(points) * 2);

    char text[2 * PATH_CAP];
    const DescriptionExtras noExtras = {};
    formatDescription(text, sizeof text, wholeGlobe, area.west, area.east, area.north, area.south,
                      noExtras);
    joinPath(path, dataDir, options.name, ".ini");
    writeFile(path, text, strlen(text));

    if (options.texture != nullptr) {
        joinPath(path, dataDir, options.name, ".raw");
        writeFile(path, importTexture, static_cast<size_t>(points) * 3);
    }

    if (!formatLaunch(text, sizeof text, launch)) importFail("the launch file is too long\n");
    joinPath(path, dataDir, options.name, ".tmp");
    writeFile(path, text, strlen(text));
    writeFile(launchPath, text, strlen(text));
}

}  // namespace

int main(int argc, char** argv) {
    parseOptions(argc, argv);
    char viewerDir[PATH_MAX];
    absoluteFolder(options.viewerDir, viewerDir);
    char launchPath[PATH_CAP];
    joinPath(launchPath, viewerDir, "Ulvaro.tmp", "");

    HeightSource source;
    openHeightSource(options.source, &source);
    printf("Source     %s (%s, %s): %d x %d points\n", options.source, source.driver,
           referencingText(source.referencing), source.width, source.height);
    const SourceExtent extent = findExtent(source);
    const bool wholeGlobe = spansWholeGlobe(extent);
    const bool sphere = options.shape >= 0 ? options.shape == 1 : wholeGlobe;
    int cols = options.cols;
    int rows = options.rows;
    if (cols == 0) chooseGridSize(source.width, source.height, wholeGlobe, &cols, &rows);
    const bool wantCull =
        wholeGlobe && sphere && cols == MAX_GRID && rows == MAX_GRID && !options.noCull;
    char makeCull[PATH_MAX] = "";
    if (wantCull) findMakeCull(makeCull);

    // Everything is read and checked before the first file is written.
    const double scale = options.hasScale ? options.scale : source.scale;
    const double offset = options.hasOffset ? options.offset : source.offset;
    readHeightBand(cols, rows);
    HeightReport report;
    if (!buildHeights(cols, rows, scale, offset, extent.southUp, extent.eastLeft, options.hasFill,
                      options.fill, &report)) {
        importFail("band 1 of %s holds no valid height\n", options.source);
    }
    closeHeightSource();
    printHeights(source, extent, wholeGlobe, cols, rows, scale, offset, report);

    const ImportArea area = roundAreaOutward(extent, wholeGlobe);
    int low = report.lowest;
    int mid = report.median;
    int high = report.highest;
    if (options.hasThresholds) {
        low = options.thresholds[0];
        mid = options.thresholds[1];
        high = options.thresholds[2];
    }
    // The viewer's colouring divides by the gaps between the thresholds.
    if (mid <= low) mid = low + 1;
    if (high <= mid) high = mid + 1;
    const int exaggeration = options.exaggeration > 0
                                 ? options.exaggeration
                                 : chooseExaggeration(report.lowest, report.highest, area, sphere);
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
    const LaunchValues launch = {options.name, dataDir,          low,          mid,
                                 high,         options.seaLevel, exaggeration, cols,
                                 rows,         sphere ? 1 : 0,   "i16"};
    writeDataset(dataDir, launchPath, launch, area, wholeGlobe);
    if (wantCull) {
        char cullPath[PATH_CAP];
        joinPath(cullPath, dataDir, "Mars.cul", "");
        runMakeCull(makeCull, launchPath, cullPath);
    }
    return 0;
}
