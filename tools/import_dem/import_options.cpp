/*
 * Turns the text of command-line options into numbers and checks a filled ImportOptions before an
 * import starts. The parsers each take one option's text and refuse anything that is not wholly in
 * the expected form, while importOptionsProblem judges the finished struct, so values set directly
 * by a program meet the same limits. Both report alike: nullptr means success, otherwise the
 * result is a sentence in the caller's buffer. A caller starts from defaultImportOptions, fills in
 * what was given, and runs the check last.
 */
#include "tools/import_dem/import_options.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
// Returns text itself, so a caller can write the message and return it in one statement. A message
// longer than cap is cut to fit, with its terminator kept.
const char* sentence(char* text, size_t cap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, cap, format, args);
    va_end(args);
    return text;
}

// Reads the run of digits at p and returns its end; *value is their number, held at LLONG_MAX
// once it is past any number an option takes, so a long run cannot wrap.
const char* scanDigits(const char* p, long long* value) {
    *value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); p++) {
        // The limit is tested before multiplying, because signed overflow is undefined. At
        // 922337203685477580 a next digit 7 still fits and gives LLONG_MAX exactly, while an 8 is
        // held there; later digits leave it there too.
        const int digit = *p - '0';
        *value = *value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : *value * 10 + digit;
    }
    return p;
}

// Plain decimal notation from p to end: an optional "-", digits with an optional fraction, an
// optional exponent. strtod alone would also take spaces, "+", "0x1p3", "inf" and "nan".
bool plainDecimal(const char* p, const char* end) {
    if (p < end && *p == '-') p++;
    // Digits on both sides of the point share one count, so "5." and ".5" pass but "." and "-" do
    // not.
    int digits = 0;
    for (; p < end && isdigit(static_cast<unsigned char>(*p)); p++)
        digits++;
    if (p < end && *p == '.') {
        for (p++; p < end && isdigit(static_cast<unsigned char>(*p)); p++)
            digits++;
    }
    if (digits == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        p++;
        if (p < end && (*p == '-' || *p == '+')) p++;
        // An exponent mark needs a digit after it. Without this test "1e" would pass, and strtod
        // would quietly read it as 1.
        if (p == end || !isdigit(static_cast<unsigned char>(*p))) return false;
        while (p < end && isdigit(static_cast<unsigned char>(*p)))
            p++;
    }
    return p == end;
}

// The real number written from text to end, or a problem.
const char* parseReal(const char* option, const char* text, const char* end, double* out,
                      char* problem, size_t cap) {
    // The text may be a slice of a longer list with no terminator at end, so messages print it by
    // length.
    const std::string_view shown(text, static_cast<size_t>(end - text));
    if (!plainDecimal(text, end)) {
        return sentence(problem, cap, "%s wants a number, not \"%.*s\"", option,
                        static_cast<int>(shown.size()), shown.data());
    }
    // strtod needs a terminated string, which a slice of a list is not. The array holds 63
    // characters and the terminator; longer text is refused, since a cut number would be a
    // different number.
    char copy[64];
    if (shown.size() >= sizeof copy) {
        return sentence(problem, cap, "%s: \"%.*s\" is too long for a number", option,
                        static_cast<int>(shown.size()), shown.data());
    }
    memcpy(copy, text, shown.size());
    copy[shown.size()] = '\0';
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would otherwise condemn a good number. "1e999" is refused here.
    errno = 0;
    const double value = strtod(copy, nullptr);
    if (errno == ERANGE || !std::isfinite(value)) {
        return sentence(problem, cap, "%s %s is out of range", option, copy);
    }
    *out = value;
    return nullptr;
}

}  // namespace

// On a problem *out keeps its old value, here and in parseRealOption.
const char* parseWholeOption(const char* option, const char* text, int* out, char* problem,
                             size_t cap) {
    const bool negative = text[0] == '-';
    long long value = 0;
    const char* digits = text + (negative ? 1 : 0);
    const char* end = scanDigits(digits, &value);
    // The first test catches "" and a lone "-", the second catches trailing text as in "12a" or
    // "1.5".
    if (end == digits || *end != '\0') {
        return sentence(problem, cap, "%s wants a whole number, not \"%s\"", option, text);
    }
    // Negating cannot overflow, as scanDigits never exceeds LLONG_MAX. The sign goes on before the
    // range test so that -2147483648, whose positive form is no int, is accepted.
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) {
        return sentence(problem, cap, "%s %s is out of range", option, text);
    }
    *out = static_cast<int>(value);
    return nullptr;
}

const char* parseRealOption(const char* option, const char* text, double* out, char* problem,
                            size_t cap) {
    return parseReal(option, text, text + strlen(text), out, problem, cap);
}

// Values are stored as they are read, so after a problem the front of out may already be
// overwritten.
const char* parseRealsOption(const char* option, const char* text, int count, double* out,
                             char* problem, size_t cap) {
    const char* rest = text;
    for (int k = 0; k < count; k++) {
        const char* comma = strchr(rest, ',');
        // A comma must follow each number but the last. With count 4, "1,2,3" fails at k = 2 for
        // want of a comma and "1,2,3,4,5" fails at k = 3 for having one. An empty piece, as in
        // "1,,3,4", gets past this test and is refused by parseReal.
        if ((comma == nullptr) != (k == count - 1)) {
            return sentence(problem, cap, "%s wants %d numbers separated by commas, not \"%s\"",
                            option, count, text);
        }
        const char* end = comma != nullptr ? comma : rest + strlen(rest);
        if (parseReal(option, rest, end, &out[k], problem, cap) != nullptr) return problem;
        // After the last number this points past the terminator, but the loop ends before it is
        // read.
        rest = end + 1;
    }
    return nullptr;
}

const char* parseSizeOption(const char* option, const char* text, int* cols, int* rows,
                            char* problem, size_t cap) {
    long long sides[2] = {0, 0};
    const char* colsEnd = scanDigits(text, &sides[0]);
    const char* rowsEnd = *colsEnd == 'x' ? scanDigits(colsEnd + 1, &sides[1]) : colsEnd;
    // In order: no digits before the "x", no "x", no digits after it, and text left over. So
    // "x500", "500", "500x" and "500x400m" are all refused.
    if (colsEnd == text || *colsEnd != 'x' || rowsEnd == colsEnd + 1 || *rowsEnd != '\0') {
        return sentence(problem, cap, "%s wants COLSxROWS, not \"%s\"", option, text);
    }
    // The sides are still long long here, so a huge number is refused before the casts to int
    // could change it.
    for (long long side : sides) {
        if (side < 2 || side > MAX_GRID) {
            return sentence(problem, cap, "%s %s is outside 2 to %d a side", option, text,
                            MAX_GRID);
        }
    }
    *cols = static_cast<int>(sides[0]);
    *rows = static_cast<int>(sides[1]);
    return nullptr;
}

const char* const BODY_NAMES = "Mercury, Venus, Earth, Moon, Mars";

// Matches without regard to case and stores the table's spelling, so "mars" becomes "Mars". An
// unknown name returns false and leaves options untouched.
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
    // The empty braces leave no member indeterminate; the has... flags decide whether many of the
    // values are checked at all.
    ImportOptions o = {};
    o.viewerDir = ".";
    o.scale = 1.0;
    o.seaLevel = -32000;
    o.shape = -1;
    o.readLimit = DEFAULT_READ_LIMIT;
    return o;
}

// Reports the first problem found and stops. Later tests may rely on earlier ones having passed.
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
    // The in-memory exemption compares pointers, not text, and covers only the viewer and data
    // folders. Paths left null are skipped.
    for (const auto& path : paths) {
        // Folders handed over in memory are never written into a line-based file.
        const bool inMemory = o.folderInMemory && (path[1] == o.viewerDir || path[1] == o.dataDir);
        if (path[1] != nullptr && !inMemory && hasControlCharacter(path[1])) {
            return sentence(text, cap, "%s path holds a control character", path[0]);
        }
    }
    // 0 by 0 stands for no size given and passes; a single 0, as in 500x0, does not.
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
        // Written as negated comparisons so that a NaN in any of the four fails, since comparisons
        // with NaN are false.
        if (!(a[0] < a[1]) || !(a[2] > a[3]))
            return sentence(text, cap, "--area wants west < east and north > south");
        // East may run past 180 so that an area can cross the date line: 170 to 190 is 20 degrees
        // wide and passes.
        if (a[0] < -360.0 || a[1] > 720.0 || a[1] - a[0] > 360.0 || a[3] < -90.0 || a[2] > 90.0) {
            return sentence(text, cap, "--area %g,%g,%g,%g is not an area in degrees", a[0], a[1],
                            a[2], a[3]);
        }
    }
    if (o.hasWindow) {
        const double* w = o.window;
        // The window may lie one full turn further out on either side than --area allows, but it
        // too spans at most 360 degrees.
        if (!(w[0] < w[1]) || !(w[2] > w[3]) || !(w[1] - w[0] <= 360.0) || !(w[0] >= -720.0) ||
            !(w[1] <= 1080.0) || !(w[3] >= -90.0) || !(w[2] <= 90.0)) {
            return sentence(text, cap, "the window %g,%g,%g,%g is not an area in degrees", w[0],
                            w[1], w[2], w[3]);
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
        // The order is tested on whole metres, so 10.2 and 10.4 are refused as both round to 10.
        // The range test above must come first, because lround has no defined result for NaN or a
        // number too big for long.
        if (!(std::lround(t[0]) < std::lround(t[1]) && std::lround(t[1]) < std::lround(t[2]))) {
            return sentence(text, cap, "--thresholds must rise: low < middle < high");
        }
    }
    if (o.seaLevel < LOWEST_SEA || o.seaLevel > HIGHEST_HEIGHT) {
        return sentence(text, cap, "--sea %d is outside %d to %g m", o.seaLevel, LOWEST_SEA,
                        HIGHEST_HEIGHT);
    }
    if (!(o.readLimit >= 1.0)) {
        return sentence(text, cap, "--read-limit %g must be at least 1 cell", o.readLimit);
    }
    if (o.hasRadius && !(o.radiusKm > 0.0 && o.radiusKm <= HIGHEST_RADIUS_KM)) {
        return sentence(text, cap, "--radius %g is not a radius in km, above 0 and at most %g",
                        o.radiusKm, HIGHEST_RADIUS_KM);
    }
    // 0 passes although the message starts at 1, so an exaggeration left at zero is no problem.
    if (o.exaggeration < 0 || o.exaggeration > HIGHEST_EXAGGERATION) {
        return sentence(text, cap, "--exaggeration %d is outside 1 to %d", o.exaggeration,
                        HIGHEST_EXAGGERATION);
    }
    return nullptr;
}
