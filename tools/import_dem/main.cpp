// import_dem: turns a raster that GDAL reads (GeoTIFF, PDS3, ENVI, ASCII grids, ...) into a
// dataset the viewer loads: the raw height grid, its description, a launch file beside the
// viewer, optionally a texture map, and for a full-size whole globe its cull table.
#include <getopt.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/version.h"
#include "base/platform.h"
#include "tools/import_dem/import.h"

namespace {

// Printed on stdout by --help and on stderr after a usage error. It is plain text that nothing
// derives from the option table or the defaults, so a new option or a changed limit has to be
// written here by hand as well.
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
    "      --nodata V          the stored value that marks cells without data (default: the\n"
    "                          source's own NoData tag); such cells stay NoData\n"
    "      --area W,E,N,S      area in degrees, for a source without georeferencing or to\n"
    "                          override it\n"
    "      --thresholds L,M,H  colour thresholds in metres (default: lowest, median, highest)\n"
    "      --sea H             sea level in metres (default: no sea)\n"
    "  -x, --exaggeration N    vertical exaggeration (default: chosen to show the relief)\n"
    "      --sphere, --flat    the shape (default: a sphere for a whole globe, else flat)\n"
    "      --radius KM         the body's mean radius, for distances (default: that of the\n"
    "                          source's ellipsoid, else Mars's 3397 km)\n"
    "      --body NAME         the radius of Mercury, Venus, Earth, Moon or Mars\n"
    "  -t, --texture IMAGE     8-bit colour image of the same area, for the texture map\n"
    "      --make-cull PATH    the cull table maker (default: make_cull beside import_dem)\n"
    "      --no-cull           do not make a cull table\n"
    "      --read-limit CELLS  sources of more cells are read through their overviews, or\n"
    "                          sampled (default: 2e9)\n"
    "  -h, --help              this text\n"
    "      --version           the importer's version\n";

// What the command line asked for.
ImportOptions options = defaultImportOptions();

// The separate declaration carries the format attribute, which lets the compiler check the
// arguments against the format as it does for printf. Because it never returns, the cases below
// that end in a call to it need no break.
[[noreturn]] void usageFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void usageFail(const char* format, ...) {
    // The message comes before the long usage text, both on stderr, so stdout stays free for
    // --help and --version. Exit status 2 marks a mistake on the command line.
    fputs("import_dem: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputs("\n", stderr);
    fputs(USAGE, stderr);
    exit(2);
}

// Stops with the usage when a checked conversion found a problem.
void check(const char* problem) {
    // The sentence quotes what the user typed, so it goes through "%s"; passed as the format
    // itself, a "%" in that text would be read as a conversion.
    if (problem != nullptr) usageFail("%s", problem);
}

// Fills the global options from the command line, or ends the process. A repeated option replaces
// its earlier value, except for the radius, which may be given once.
void parseOptions(int argc, char** argv) {
    // Codes for options without a short letter. They start at 1000, above any character value, so
    // none can be mistaken for a letter, ':' or '?' returned by getopt_long.
    enum {
        SCALE = 1000,
        OFFSET,
        NODATA,
        AREA,
        THRESHOLDS,
        SEA,
        SPHERE,
        FLAT,
        RADIUS,
        BODY,
        MAKE_CULL,
        NO_CULL,
        READ_LIMIT
    };
    // The null third field makes getopt_long return the fourth, so a long option with a letter
    // shares the case of its short form. The row of zeros ends the table.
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
        {"radius", required_argument, nullptr, RADIUS},
        {"body", required_argument, nullptr, BODY},
        {"texture", required_argument, nullptr, 't'},
        {"make-cull", required_argument, nullptr, MAKE_CULL},
        {"no-cull", no_argument, nullptr, NO_CULL},
        {"read-limit", required_argument, nullptr, READ_LIMIT},
        {"help", no_argument, nullptr, 'h'},
        // Long only: -V is not in the short options below.
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages, since usageFail reports the errors.
    opterr = 0;
    // One buffer serves every conversion: check ends the process on a problem, so no message is
    // still needed when the next one is written.
    char problem[512];
    int c;
    // The leading ':' makes a missing value come back as ':' rather than '?', which gives it its
    // own message below. A required value is taken even if it starts with '-', so "--sea -200"
    // works.
    while ((c = getopt_long(argc, argv, ":v:d:s:x:t:h", longOptions, nullptr)) != -1) {
        switch (c) {
            case 'v':
                // Only the pointer is kept; the strings of argv last as long as the process.
                options.viewerDir = optarg;
                break;
            case 'd':
                options.dataDir = optarg;
                break;
            case 's':
                check(parseSizeOption("--size", optarg, &options.cols, &options.rows, problem,
                                      sizeof problem));
                break;
            case SCALE:
                // The flag may be set before the text is converted, because a bad number ends the
                // process in check.
                options.hasScale = true;
                check(parseRealOption("--scale", optarg, &options.scale, problem, sizeof problem));
                break;
            case OFFSET:
                options.hasOffset = true;
                check(
                    parseRealOption("--offset", optarg, &options.offset, problem, sizeof problem));
                break;
            case NODATA:
                options.hasNoData = true;
                check(
                    parseRealOption("--nodata", optarg, &options.noData, problem, sizeof problem));
                break;
            case AREA:
                options.hasArea = true;
                check(parseRealsOption("--area", optarg, 4, options.area, problem, sizeof problem));
                break;
            case THRESHOLDS:
                options.hasThresholds = true;
                check(parseRealsOption("--thresholds", optarg, 3, options.thresholds, problem,
                                       sizeof problem));
                break;
            case SEA:
                // There is no flag for the sea as there is for the scale: the value -32000 itself
                // means no sea.
                check(
                    parseWholeOption("--sea", optarg, &options.seaLevel, problem, sizeof problem));
                break;
            case 'x':
                check(parseWholeOption("--exaggeration", optarg, &options.exaggeration, problem,
                                       sizeof problem));
                break;
            case SPHERE:
                // --sphere and --flat write the same field, so the last one given wins; with
                // neither, the shape is left to be chosen.
                options.shape = 1;
                break;
            case FLAT:
                options.shape = 0;
                break;
            case RADIUS:
                // --radius and --body both fill radiusKm, so a second one is refused instead of
                // replacing the first: "--radius 3390 --radius 3400" stops here.
                if (options.hasRadius) usageFail("give --radius or --body, once");
                options.hasRadius = true;
                check(parseRealOption("--radius", optarg, &options.radiusKm, problem,
                                      sizeof problem));
                break;
            case BODY:
                if (options.hasRadius) usageFail("give --radius or --body, once");
                if (!setBodyRadius(&options, optarg)) {
                    usageFail("--body knows %s, not \"%s\"", BODY_NAMES, optarg);
                }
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
            case READ_LIMIT:
                // Read as a real number, so the limit may be written "2e9" and may exceed the
                // range of int.
                check(parseRealOption("--read-limit", optarg, &options.readLimit, problem,
                                      sizeof problem));
                break;
            case 'h':
                // Acts as soon as it is met: options after it are not looked at, while a bad one
                // before it has already stopped the program.
                fputs(USAGE, stdout);
                exit(0);
            case 'V':
                printf("import_dem %s\n", ULVARO_VERSION);
                exit(0);
            case ':':
                // By now optind has moved past the option lacking its value, so the word before it
                // is that option as typed.
                usageFail("%s needs a value", argv[optind - 1]);
            default:
                usageFail("unknown option %s", argv[optind - 1]);
        }
    }
    // optind now stands at the first word that is not an option or its value; exactly two must
    // remain.
    if (argc - optind != 2) usageFail("give a source and a dataset name");
    options.source = argv[optind];
    options.name = argv[optind + 1];

    // Runs last, when source, name and every option are set. The conversions of real numbers above
    // only establish that the text is a number; its range is judged here.
    if (importOptionsProblem(options, problem, sizeof problem) != nullptr) {
        usageFail("%s", problem);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A closed standard stream must not hand its number to a file the import writes.
    secureStandardStreams();
    // Must come before runImport, which takes the options as filled and checked here.
    parseOptions(argc, argv);
    runImport(options);
    return 0;
}
