#include "app/command_line.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const VIEWER_USAGE =
    "usage: ulvaro [FILE [options]]\n"
    "Without FILE, shows the dataset that the launch file Ulvaro.tmp beside the viewer names.\n"
    "With FILE, any raster GDAL opens (GeoTIFF, a PDS3 label, SRTM HGT, ASCII grid, ENVI, a\n"
    "VRT, ...), imports it into $XDG_CACHE_HOME/ulvaro/ (~/.cache/ulvaro/) and shows it; the\n"
    "same unchanged file opens from there again without an import. Settings come from\n"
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
    "      --radius KM         the body's mean radius, for distances (default: that of the\n"
    "                          source's ellipsoid, else Mars's 3397 km)\n"
    "      --body NAME         the radius of Mercury, Venus, Earth, Moon or Mars\n"
    "  -h, --help              this text\n"
    "      --version           the viewer's version\n"
    "freeglut's own options, such as -display DISPLAY and -geometry WxH+X+Y, work too.\n";

namespace {

enum class Option {
    size,
    exaggeration,
    sea,
    thresholds,
    sphere,
    flat,
    nodata,
    area,
    radius,
    body,
    help,
    version
};

struct OptionName {
    const char* name;
    Option option;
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
    {"--radius", Option::radius, true},
    {"--body", Option::body, true},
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

[[noreturn]] void refuse(CommandLine* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void refuse(CommandLine* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(out->problem, sizeof out->problem, format, args);
    va_end(args);
    throw Refusal{};
}

double number(CommandLine* out, const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const double value = strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) {
        refuse(out, "%s wants a number, not \"%s\"", option, text);
    }
    return value;
}

int whole(CommandLine* out, const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
        refuse(out, "%s wants a whole number, not \"%s\"", option, text);
    }
    return static_cast<int>(value);
}

// "a,b,c" into count numbers.
void numbers(CommandLine* out, const char* option, const char* text, int count, double* values) {
    const char* rest = text;
    for (int k = 0; k < count; k++) {
        const char* comma = strchr(rest, ',');
        if ((comma == nullptr) != (k == count - 1)) {
            refuse(out, "%s wants %d numbers separated by commas, not \"%s\"", option, count, text);
        }
        char one[64];
        const size_t length = comma != nullptr ? static_cast<size_t>(comma - rest) : strlen(rest);
        if (length >= sizeof one) refuse(out, "%s: \"%s\" is too long", option, text);
        memcpy(one, rest, length);
        one[length] = '\0';
        values[k] = number(out, option, one);
        rest = comma != nullptr ? comma + 1 : rest;
    }
}

void applyOption(CommandLine* out, Option option, const char* name, const char* value) {
    ImportOptions& o = out->import;
    switch (option) {
        case Option::size: {
            int used = 0;
            if (sscanf(value, "%dx%d%n", &o.cols, &o.rows, &used) != 2 || value[used] != '\0') {
                refuse(out, "%s wants COLSxROWS, not \"%s\"", name, value);
            }
            break;
        }
        case Option::exaggeration:
            o.exaggeration = whole(out, name, value);
            if (o.exaggeration < 1) refuse(out, "%s %s must be at least 1", name, value);
            break;
        case Option::sea:
            o.seaLevel = whole(out, name, value);
            break;
        case Option::thresholds:
            o.hasThresholds = true;
            numbers(out, name, value, 3, o.thresholds);
            break;
        case Option::sphere:
            o.shape = 1;
            break;
        case Option::flat:
            o.shape = 0;
            break;
        case Option::nodata:
            o.hasNoData = true;
            o.noData = number(out, name, value);
            break;
        case Option::area:
            o.hasArea = true;
            numbers(out, name, value, 4, o.area);
            break;
        case Option::radius:
            if (o.hasRadius) refuse(out, "give --radius or --body, once");
            o.hasRadius = true;
            o.radiusKm = number(out, name, value);
            break;
        case Option::body:
            if (o.hasRadius) refuse(out, "give --radius or --body, once");
            if (!setBodyRadius(&o, value)) {
                refuse(out, "%s knows %s, not \"%s\"", name, BODY_NAMES, value);
            }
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
    bool ownOptions = false;
    bool optionsEnd = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        const GlutOption* glut = optionsEnd ? nullptr : findGlutOption(arg);
        if (glut != nullptr) {
            if (i + glut->values >= argc) refuse(out, "%s needs a value", arg);
            for (int k = 0; k <= glut->values; k++)
                argv[out->glutArgc++] = argv[i + k];
            i += glut->values;
            continue;
        }
        if (!optionsEnd && strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
            if (file != nullptr)
                refuse(out, "give one terrain file, not \"%s\" and \"%s\"", file, arg);
            file = arg;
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
                value = argv[++i];
            } else {
                refuse(out, "%s needs a value", name);
            }
        } else if (equals != nullptr) {
            refuse(out, "%s takes no value", name);
        }
        applyOption(out, option->option, name, value);
        ownOptions = true;
    }
    if (out->action == CommandAction::help || out->action == CommandAction::version) return;
    if (file == nullptr) {
        if (ownOptions) refuse(out, "the options need a terrain FILE to import");
        return;
    }
    out->action = CommandAction::openFile;
    out->import.source = file;
    // The dataset's name is chosen later, from the file's; any valid name checks the rest.
    out->import.name = "terrain";
    char problem[sizeof out->problem];
    if (importOptionsProblem(out->import, problem, sizeof problem) != nullptr) {
        refuse(out, "%s", problem);
    }
}

}  // namespace

void parseCommandLine(int argc, char** argv, CommandLine* out) {
    out->action = CommandAction::launchFile;
    out->import = defaultImportOptions();
    out->glutArgc = argc > 0 ? 1 : 0;
    out->problem[0] = '\0';
    try {
        parse(argc, argv, out);
    } catch (const Refusal&) {
        out->action = CommandAction::refuse;
    }
    if (out->action == CommandAction::launchFile) out->glutArgc = argc;
}
