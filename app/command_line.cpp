/*
 * Turns argv into one filled CommandLine: an action, the import options, the files and freeglut's
 * share of the arguments. parseCommandLine sets the defaults and runs parse, which walks argv
 * once, looks each option up in a table and passes it to applyOption. A bad argument goes through
 * refuse, which writes the sentence into out->problem and throws Refusal; parseCommandLine catches
 * it and turns it into an action. Rules that concern several arguments are checked after the walk,
 * when all of argv has been seen. cacheLimitMegabytes comes later and needs a CommandLine that has
 * been filled.
 */
#include "app/command_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "data/model_file.h"

// The defaults in this text are typed by hand, so 300 seconds and 2048 MB must change together
// with DEFAULT_WAIT_SECONDS and DEFAULT_CACHE_MEGABYTES.
const char* const VIEWER_USAGE =
    "usage: ulvaro [FILE... [options]]\n"
    "       ulvaro --clear-cache\n"
    "Without FILE, shows the dataset that the launch file Ulvaro.tmp beside the viewer names.\n"
    "With FILE, any raster GDAL opens (GeoTIFF, a PDS3 label, SRTM HGT, ASCII grid, ENVI, a\n"
    "VRT, ...), imports it into $XDG_CACHE_HOME/ulvaro/ (~/.cache/ulvaro/) and shows it; the\n"
    "same unchanged file opens from there again without an import. Enter looks closer at the\n"
    "part in view, read again at the source's own resolution, Backspace goes back; with several\n"
    "files, Page Down and Page Up show the next and the previous. Settings come from\n"
    "$XDG_CONFIG_HOME/ulvaro/Ulvaro.ini (~/.config/ulvaro/), made with the defaults on first\n"
    "use; screenshots go to screenshots/ in the current folder.\n"
    "  -s, --size COLSxROWS    grid size, at most 1404 a side (default: the source's shape\n"
    "                          within 1404 a side; 1404x1404 for a whole globe)\n"
    "  -x, --exaggeration N    vertical exaggeration (default: chosen to show the relief)\n"
    "      --sea H             sea level in metres (default: no sea)\n"
    "      --thresholds L,M,H  colour thresholds in metres (default: lowest, median, highest)\n"
    "      --sphere, --flat    the shape (default: a sphere for a whole globe, else flat)\n"
    "      --nodata V          the stored value that marks cells without data (default: the\n"
    "                          source's own NoData tag)\n"
    "      --area W,E,N,S      area in degrees, for a source without georeferencing\n"
    "      --read-limit CELLS  sources of more cells are read through their overviews, or\n"
    "                          sampled (default: 2e9)\n"
    "      --wait SECONDS      how long to wait for another viewer's import of the same file\n"
    "                          (default: 300)\n"
    "      --radius KM         the body's mean radius, for distances (default: that of the\n"
    "                          source's ellipsoid, else Mars's 3397 km)\n"
    "      --body NAME         the radius of Mercury, Venus, Earth, Moon or Mars\n"
    "      --export OUT        write the terrain to OUT as a model and exit, with no window:\n"
    "                          binary STL when OUT ends in .stl, glTF binary when in .glb\n"
    "      --model-size MM     STL models (--export and the E key): the longest side MM\n"
    "                          millimetres (default: the ground's own size, in metres)\n"
    "      --cache-size MB     what the cache may hold; the imports opened least recently go\n"
    "                          first (default: $ULVARO_CACHE_SIZE, else 2048)\n"
    "      --clear-cache       empty the cache and end\n"
    "  -h, --help              this text\n"
    "      --version           the viewer's version\n"
    "freeglut's own options, such as -display DISPLAY and -geometry WxH+X+Y, work too.\n";

namespace {

// A new option needs a value here, a row for each spelling in OPTIONS and a case in applyOption.
enum class Option {
    size,
    exaggeration,
    sea,
    thresholds,
    sphere,
    flat,
    nodata,
    area,
    readLimit,
    wait,
    radius,
    body,
    // Not simply "export", which is a C++ keyword.
    exportTo,
    modelSize,
    cacheSize,
    clearCache,
    help,
    version
};

struct OptionName {
    const char* name;
    Option option;
    // When true, parse takes the text after "=" or else the next argument; when false, "--flat=1"
    // is refused.
    bool takesValue;
};

const OptionName OPTIONS[] = {
    {"-s", Option::size, true},
    {"--size", Option::size, true},
    {"-x", Option::exaggeration, true},
    {"--exaggeration", Option::exaggeration, true},
    {"--sea", Option::sea, true},
    {"--thresholds", Option::thresholds, true},
    {"--sphere", Option::sphere, false},
    {"--flat", Option::flat, false},
    {"--nodata", Option::nodata, true},
    {"--area", Option::area, true},
    {"--read-limit", Option::readLimit, true},
    {"--wait", Option::wait, true},
    {"--radius", Option::radius, true},
    {"--body", Option::body, true},
    {"--export", Option::exportTo, true},
    {"--cache-size", Option::cacheSize, true},
    {"--clear-cache", Option::clearCache, false},
    {"--model-size", Option::modelSize, true},
    {"-h", Option::help, false},
    {"--help", Option::help, false},
    {"--version", Option::version, false},
};

// freeglut's glutInit reads these and takes them out of argv; the number says how many values
// follow each.
struct GlutOption {
    const char* name;
    int values;
};

const GlutOption GLUT_OPTIONS[] = {
    {"-display", 1}, {"-geometry", 1}, {"-direct", 0}, {"-indirect", 0},
    {"-iconic", 0},  {"-gldebug", 0},  {"-sync", 0},
};

// One refusal; the parse stops at the first.
struct Refusal {};

// Declared apart from its body because GCC takes no trailing attribute on a definition. The
// attribute has the compiler check the arguments against the format, and noreturn lets callers go
// on without a return, as parse does after a failed findOption.
[[noreturn]] void refuse(CommandLine* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void refuse(CommandLine* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A sentence longer than the buffer is cut, and still ends in a null character.
    vsnprintf(out->problem, sizeof out->problem, format, args);
    va_end(args);
    throw Refusal{};
}

// Refuses the argument when a checked conversion found a problem.
void check(CommandLine* out, const char* problem) {
    // The text may quote what the user typed, so it goes through "%s": a percent sign in it must
    // not be read as a format.
    if (problem != nullptr) refuse(out, "%s", problem);
}

// Options are applied in the order given, so a repeated one usually overwrites the earlier. value
// is null for options whose row has takesValue false, and their cases must not read it.
void applyOption(CommandLine* out, Option option, const char* name, const char* value) {
    ImportOptions& o = out->import;
    // A buffer of its own, not out->problem: refuse prints this text into out->problem, and
    // vsnprintf must not read from the buffer it writes.
    char problem[sizeof out->problem];
    switch (option) {
        case Option::size:
            check(out, parseSizeOption(name, value, &o.cols, &o.rows, problem, sizeof problem));
            break;
        case Option::exaggeration:
            check(out, parseWholeOption(name, value, &o.exaggeration, problem, sizeof problem));
            if (o.exaggeration < 1) refuse(out, "%s %s must be at least 1", name, value);
            break;
        case Option::sea:
            check(out, parseWholeOption(name, value, &o.seaLevel, problem, sizeof problem));
            break;
        case Option::thresholds:
            o.hasThresholds = true;
            check(out, parseRealsOption(name, value, 3, o.thresholds, problem, sizeof problem));
            break;
        case Option::sphere:
            // Both shape options write this one field, so the last wins: "--sphere --flat" leaves
            // 0.
            o.shape = 1;
            break;
        case Option::flat:
            o.shape = 0;
            break;
        case Option::nodata:
            o.hasNoData = true;
            check(out, parseRealOption(name, value, &o.noData, problem, sizeof problem));
            break;
        case Option::area:
            o.hasArea = true;
            check(out, parseRealsOption(name, value, 4, o.area, problem, sizeof problem));
            break;
        case Option::readLimit:
            check(out, parseRealOption(name, value, &o.readLimit, problem, sizeof problem));
            break;
        case Option::wait:
            check(out, parseWholeOption(name, value, &out->waitSeconds, problem, sizeof problem));
            if (out->waitSeconds < 0) refuse(out, "%s %s must be 0 or more", name, value);
            break;
        case Option::radius:
            // The flag is shared with --body, so "--radius 1737 --body Mars" is refused instead of
            // the later one winning.
            if (o.hasRadius) refuse(out, "give --radius or --body, once");
            o.hasRadius = true;
            check(out, parseRealOption(name, value, &o.radiusKm, problem, sizeof problem));
            break;
        case Option::body:
            if (o.hasRadius) refuse(out, "give --radius or --body, once");
            if (!setBodyRadius(&o, value)) {
                refuse(out, "%s knows %s, not \"%s\"", name, BODY_NAMES, value);
            }
            break;
        case Option::exportTo:
            // Tested during the parse, so a wrong ending is refused before a long import begins.
            if (modelFormatOf(value) == ModelFile::none)
                refuse(out, "%s %s must end in .stl or .glb", name, value);
            // Points into argv's text without a copy, as files does, so those strings must outlive
            // the CommandLine.
            out->exportPath = value;
            break;
        case Option::modelSize:
            check(out, parseRealOption(name, value, &out->modelSizeMm, problem, sizeof problem));
            // Zero is refused because a modelSizeMm of 0 stands for "not given". Written as a
            // negated range, the test also refuses NaN, for which every comparison is false.
            if (!(out->modelSizeMm > 0.0 && out->modelSizeMm <= MAX_MODEL_SIZE_MM))
                refuse(out, "%s %s must be above 0 and at most %g", name, value, MAX_MODEL_SIZE_MM);
            break;
        case Option::cacheSize:
            check(out, parseRealOption(name, value, &out->cacheMegabytes, problem, sizeof problem));
            // Zero is a valid limit, but a negative number could equal CACHE_MEGABYTES_UNSET (-1)
            // and pass for an option that was not given.
            if (out->cacheMegabytes < 0.0) refuse(out, "%s %s must be 0 or more", name, value);
            break;
        case Option::clearCache:
            out->action = CommandAction::clearCache;
            break;
        case Option::help:
            out->action = CommandAction::help;
            break;
        case Option::version:
            out->action = CommandAction::version;
            break;
    }
}

const OptionName* findOption(const char* arg, size_t nameLength) {
    for (const OptionName& o : OPTIONS) {
        // Both tests are needed: for "--size=800x400" nameLength is 6 and only "--size" fits,
        // while without the length test "--s" would match "--size" too.
        if (strlen(o.name) == nameLength && strncmp(o.name, arg, nameLength) == 0) return &o;
    }
    return nullptr;
}

const GlutOption* findGlutOption(const char* arg) {
    for (const GlutOption& g : GLUT_OPTIONS) {
        if (strcmp(g.name, arg) == 0) return &g;
    }
    return nullptr;
}

void parse(int argc, char** argv, CommandLine* out) {
    // Set by any option of the viewer's own except --clear-cache; the checks after the loop use it
    // to refuse options that have nothing to act on.
    bool ownOptions = false;
    bool optionsEnd = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // After "--" even "-display" is a file name.
        const GlutOption* glut = optionsEnd ? nullptr : findGlutOption(arg);
        if (glut != nullptr) {
            if (i + glut->values >= argc) refuse(out, "%s needs a value", arg);
            // Moves the option and its values to the front of argv. glutArgc never passes i, so no
            // unread argument is overwritten. With "ulvaro a.tif -geometry 800x600 -iconic",
            // -geometry and its value move to 1 and 2, -iconic to 3, and glutArgc ends at 4; a.tif
            // is already kept in files.
            for (int k = 0; k <= glut->values; k++)
                argv[out->glutArgc++] = argv[i + k];
            i += glut->values;
            continue;
        }
        if (!optionsEnd && strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        // A lone "-" counts as a file name.
        if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
            if (out->fileCount == MAX_SESSION_FILES)
                refuse(out, "give at most %d terrain files", MAX_SESSION_FILES);
            out->files[out->fileCount++] = arg;
            continue;
        }
        // --name=value or --name value
        const char* equals = strncmp(arg, "--", 2) == 0 ? strchr(arg, '=') : nullptr;
        const size_t nameLength =
            equals != nullptr ? static_cast<size_t>(equals - arg) : strlen(arg);
        const OptionName* option = findOption(arg, nameLength);
        if (option == nullptr)
            refuse(out, "unknown option %.*s", static_cast<int>(nameLength), arg);
        char name[32];
        snprintf(name, sizeof name, "%.*s", static_cast<int>(nameLength), arg);
        const char* value = nullptr;
        if (option->takesValue) {
            if (equals != nullptr) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                // Taken whatever it looks like, so "--sea -2000" works; the increment keeps the
                // loop from reading the value as an option.
                value = argv[++i];
            } else {
                refuse(out, "%s needs a value", name);
            }
        } else if (equals != nullptr) {
            refuse(out, "%s takes no value", name);
        }
        applyOption(out, option->option, name, value);
        if (option->option != Option::clearCache) ownOptions = true;
    }
    // The last action option wins: "--clear-cache --help" prints the help, while "--help
    // --clear-cache" is refused below, as --help set ownOptions.
    if (out->action == CommandAction::help || out->action == CommandAction::version) return;
    if (out->action == CommandAction::clearCache) {
        if (out->fileCount > 0 || ownOptions)
            refuse(out, "--clear-cache takes no file and no option");
        return;
    }
    // With nothing but freeglut's options the action stays launchFile.
    if (out->fileCount == 0) {
        if (ownOptions) refuse(out, "the options need a terrain FILE to import");
        return;
    }
    // A model is of one terrain.
    if (out->exportPath != nullptr && out->fileCount > 1) {
        refuse(out, "--export writes one terrain, not \"%s\" and \"%s\"", out->files[0],
               out->files[1]);
    }
    out->action = out->exportPath != nullptr ? CommandAction::exportModel : CommandAction::openFile;
    out->import.source = out->files[0];
    // The dataset's name is chosen later, from the file's; any valid name checks the rest.
    out->import.name = "terrain";
    char problem[sizeof out->problem];
    // Runs last because it looks at the options together, with source and name filled in.
    if (importOptionsProblem(out->import, problem, sizeof problem) != nullptr) {
        refuse(out, "%s", problem);
    }
}

}  // namespace

// Sets the defaults before parsing, since a refusal can end the parse at any argument. Entries of
// files from fileCount on are left unset.
void parseCommandLine(int argc, char** argv, CommandLine* out) {
    out->action = CommandAction::launchFile;
    out->import = defaultImportOptions();
    out->fileCount = 0;
    out->waitSeconds = DEFAULT_WAIT_SECONDS;
    out->cacheMegabytes = CACHE_MEGABYTES_UNSET;
    out->exportPath = nullptr;
    out->modelSizeMm = 0.0;
    out->glutArgc = argc > 0 ? 1 : 0;
    out->problem[0] = '\0';
    try {
        parse(argc, argv, out);
    } catch (const Refusal&) {
        // Replaces whatever action was set earlier, so "--help --bogus" is a refusal.
        out->action = CommandAction::refuse;
    }
    // No argument was dropped on this path, so the moves copied each entry onto itself and the
    // full count still holds.
    if (out->action == CommandAction::launchFile) out->glutArgc = argc;
}

bool cacheLimitMegabytes(const CommandLine& line, const char* variable, double* megabytes,
                         char* problem, size_t cap) {
    *megabytes = DEFAULT_CACHE_MEGABYTES;
    // An exact comparison works, as the field holds either the constant itself or a number not
    // refused as negative. When the option was given, a malformed variable is not even read.
    if (line.cacheMegabytes != CACHE_MEGABYTES_UNSET) {
        *megabytes = line.cacheMegabytes;
        return true;
    }
    if (variable == nullptr) return true;
    double value = 0.0;
    if (parseRealOption(CACHE_SIZE_VARIABLE, variable, &value, problem, cap) != nullptr) {
        return false;
    }
    // On either failure *megabytes still holds the default.
    if (value < 0.0) {
        snprintf(problem, cap, "%s %s must be 0 or more", CACHE_SIZE_VARIABLE, variable);
        return false;
    }
    *megabytes = value;
    return true;
}
