/*
 * Loads a terrain description into `viewer` and formats one as text. readDescription cuts the file
 * at the start of the line holding the first "=": parseDescription scans the area before the cut,
 * parseExtras the name=value pairs after it. The area has to be in `viewer` before the exact
 * bounds are read, because checkExactBounds compares against it. parseDescription reports trouble
 * through its count and tooBig, while the checks around it stop the program through fatalError.
 * Programs that know their area already set it through setArea or setCellArea instead.
 */
#include "data/description.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/scene.h"

namespace {

// The Mars radius distances were measured on before descriptions could name a body's.
// How far an exact bound may lie outside the whole-degree line that rounds it outward.
constexpr double BOUND_SLACK_DEGREES = 1.0;

// Stops at the terminator, which is not white space. The cast matters because isspace is undefined
// for the negative values a plain char can hold.
const char* skipBlanks(const char* p) {
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

// One %d conversion: optional white space, an optional sign, digits. A number outside int
// does not convert and is copied to `tooBig`.
bool scanInt(const char*& p, int* out, char* tooBig, size_t cap) {
    // The scan runs on a copy of the cursor, so p moves only on success and a failed item can
    // still be looked at by the caller.
    const char* q = skipBlanks(p);
    const char* start = q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    const char* digits = q;
    // Digits past int's reach no longer add to the value, which then stays out of range.
    long long value = 0;
    while (isdigit(static_cast<unsigned char>(*q))) {
        // The limit is INT_MAX + 1 so that -2147483648 can still be built before the sign is
        // applied. For 99999999999 the value stops growing at 9999999999, far inside long long yet
        // still out of range for int.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*q - '0');
        q++;
    }
    if (q == digits) return false;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) {
        // Copies the sign and digits without the leading blanks, cut to the buffer if the number
        // is longer.
        snprintf(tooBig, cap, "%.*s", static_cast<int>(q - start), start);
        return false;
    }
    *out = static_cast<int>(value);
    p = q;
    return true;
}

// One %f conversion; the value itself is not used.
bool scanReal(const char*& p) {
    char* end = nullptr;
    strtof(p, &end);
    // strtof leaves end at p when nothing converts, which ends the caller's count.
    if (end == p) return false;
    p = end;
    return true;
}

}  // namespace

// Returns how many items converted, the way scanf counts: 0 for blank text, otherwise 1 for the
// word plus up to eight integers and three reals, so 12 at most. Bounds that did not convert count
// as 0 and are stored in `viewer` all the same, so a caller must check the count before using the
// area. tooBig comes back empty unless an integer outside int ended the scan.
int parseDescription(const char* text, size_t length, char* tooBig, size_t tooBigCap) {
    // Copied so the numbers can be scanned from a terminated string.
    static char line[DESCRIPTION_FILE_CAP];
    if (length >= sizeof line) length = sizeof line - 1;
    // A NUL inside the text would end the string scans early, so it becomes a blank.
    for (size_t i = 0; i < length; i++)
        line[i] = text[i] == '\0' ? ' ' : text[i];
    line[length] = '\0';
    char scratch[32];
    if (tooBig == nullptr) {
        tooBig = scratch;
        tooBigCap = sizeof scratch;
    }
    tooBig[0] = '\0';

    // The area word: only its first character counts, so its length does not matter.
    const char* p = skipBlanks(line);
    if (*p == '\0') return 0;
    const char kind = *p;
    while (*p != '\0' && !isspace(static_cast<unsigned char>(*p)))
        p++;

    int bounds[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int n = 0;
    // The count is tested first, so a ninth integer is neither scanned nor written past the array.
    while (n < 8 && scanInt(p, &bounds[n], tooBig, tooBigCap))
        n++;
    // The reals follow the eighth integer, so they are tried only when all eight converted; "Area
    // 0 10 5 -5" stops at n = 4 and returns 5.
    if (n == 8) {
        while (n < 11 && scanReal(p))
            n++;
    }
    // Only a capital P selects the symmetric area, and only the first integer is used: "P 30"
    // gives west -30, east 30, north 30 and south -30.
    if (kind == 'P') {
        // The lowest int has no negative within int; kept as it is, its area has no height and
        // the reader refuses it.
        const int negated = bounds[0] == INT_MIN ? INT_MIN : -bounds[0];
        viewer.areaWest = negated;
        viewer.areaEast = bounds[0];
        viewer.areaNorth = bounds[0];
        viewer.areaSouth = negated;
    } else {
        viewer.areaWest = bounds[0];
        viewer.areaEast = bounds[1];
        viewer.areaNorth = bounds[2];
        viewer.areaSouth = bounds[3];
    }
    return 1 + n;
}

namespace {

// A whole token as a finite number, or false.
bool realValue(const char* value, double* out) {
    char* end = nullptr;
    errno = 0;
    const double v = strtod(value, &end);
    // The whole token must convert, so "12km" and an empty value fail, as do "inf" and "nan".
    // errno is cleared beforehand because a successful strtod leaves an old ERANGE in place.
    if (end == value || *end != '\0' || !std::isfinite(v) || errno == ERANGE) return false;
    *out = v;
    return true;
}

// A whole token as a stored 16-bit height, or false.
bool heightValue(const char* value, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = strtol(value, &end, 10);
    // The range is tested on the long, before the narrowing to int. Base 10 keeps a leading zero
    // from meaning octal.
    if (end == value || *end != '\0' || errno == ERANGE || v < INT16_MIN || v > INT16_MAX) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

// Never returns, which lets parseExtras carry on after its checks as if the value were valid.
[[noreturn]] void badValue(const char* name, const char* value, const char* need) {
    fatalError("\n<ERROR> %s has %s=%s, %s - Press any key", viewer.descriptionPath, name, value,
               need);
}

// Reads the name=value pairs from p on into `extras`. An unknown name is skipped with a
// warning, so a newer description still loads; anything else wrong stops.
void parseExtras(const char* p, DescriptionExtras* extras) {
    *extras = DescriptionExtras{};
    // The pointers and boundNames share one index, so both lists must keep the same order.
    double* const bounds[4] = {&extras->west, &extras->east, &extras->north, &extras->south};
    static const char* const boundNames[4] = {"west", "east", "north", "south"};
    bool seenBound[4] = {false, false, false, false};
    bool seenUnit = false;
    char token[128];
    for (p = skipBlanks(p); *p != '\0'; p = skipBlanks(p)) {
        const char* start = p;
        while (*p != '\0' && !isspace(static_cast<unsigned char>(*p)))
            p++;
        const int size = static_cast<int>(p - start);
        // One byte is kept for the terminator, so the longest item accepted has 127 characters.
        if (size >= static_cast<int>(sizeof token)) {
            fatalError("\n<ERROR> %s has an item of %d characters, \"%.40s...\" - Press any key",
                       viewer.descriptionPath, size, start);
        }
        memcpy(token, start, static_cast<size_t>(size));
        token[size] = '\0';
        char* equals = strchr(token, '=');
        // Refuses an item with no "=" or no name, such as "=5". An item like "west=" passes here
        // with an empty value, which realValue then refuses.
        if (equals == nullptr || equals == token) {
            fatalError("\n<ERROR> %s has \"%s\" where a name=value pair belongs - Press any key",
                       viewer.descriptionPath, token);
        }
        *equals = '\0';
        const char* name = token;
        const char* value = equals + 1;

        int bound = -1;
        for (int i = 0; i < 4; i++) {
            if (strcmp(name, boundNames[i]) == 0) bound = i;
        }
        bool twice = false;
        if (bound >= 0) {
            twice = seenBound[bound];
            seenBound[bound] = true;
            if (!realValue(value, bounds[bound])) badValue(name, value, "which is not a number");
        } else if (strcmp(name, "radius_km") == 0) {
            twice = extras->hasRadius;
            extras->hasRadius = true;
            if (!realValue(value, &extras->radiusKm) || !(extras->radiusKm > 0.0)) {
                badValue(name, value, "the radius must be a positive number of km");
            }
        } else if (strcmp(name, "nodata") == 0) {
            twice = extras->hasNoData;
            extras->hasNoData = true;
            if (!heightValue(value, &extras->noData)) {
                badValue(name, value, "which is not a 16-bit height");
            }
        } else if (strcmp(name, "unit") == 0) {
            twice = seenUnit;
            seenUnit = true;
            if (value[0] == '\0' || strlen(value) >= sizeof extras->unit) {
                badValue(name, value, "the unit must be one word of 1 to 31 characters");
            }
            snprintf(extras->unit, sizeof extras->unit, "%s", value);
        } else {
            fprintf(stderr, "\n<WARNING> %s has the unknown item %s=%s, skipped",
                    viewer.descriptionPath, name, value);
            // Leaves before the duplicate test, so an unknown item may appear more than once.
            continue;
        }
        if (twice) {
            fatalError("\n<ERROR> %s gives %s twice - Press any key", viewer.descriptionPath, name);
        }
    }
    // Each flag adds 1, so this counts distinct bounds; a repeated one has already stopped the
    // load.
    const int given = seenBound[0] + seenBound[1] + seenBound[2] + seenBound[3];
    if (given != 0 && given != 4) {
        fatalError(
            "\n<ERROR> %s gives %d of the exact bounds west, east, north and south, all four"
            " or none - Press any key",
            viewer.descriptionPath, given);
    }
    extras->hasBounds = given == 4;
}

bool withinSlack(double exact, int low, int high) {
    // With whole-degree limits -10 and 20, exact values from -11 to 21 pass, ends included.
    return exact >= low - BOUND_SLACK_DEGREES && exact <= high + BOUND_SLACK_DEGREES;
}

// Exact bounds must describe the same area as the whole-degree line, in the same order.
void checkExactBounds(const DescriptionExtras& x) {
    const bool inside = withinSlack(x.west, viewer.areaWest, viewer.areaEast) &&
                        withinSlack(x.east, viewer.areaWest, viewer.areaEast) &&
                        withinSlack(x.north, viewer.areaSouth, viewer.areaNorth) &&
                        withinSlack(x.south, viewer.areaSouth, viewer.areaNorth);
    if (!inside) {
        fatalError(
            "\n<ERROR> %s has exact bounds (N S E W) %.6f %.6f %.6f %.6f more than a degree"
            " outside its area %d %d %d %d - Press any key",
            viewer.descriptionPath, x.north, x.south, x.east, x.west, viewer.areaNorth,
            viewer.areaSouth, viewer.areaEast, viewer.areaWest);
    }
    // Needed besides the slack test, which looks at each bound alone and would let north and south
    // be equal or swapped within the area.
    if (!(x.north > x.south)) {
        fatalError("\n<ERROR> %s has exact north %.6f not above exact south %.6f - Press any key",
                   viewer.descriptionPath, x.north, x.south);
    }
    if (!(x.east > x.west)) {
        fatalError("\n<ERROR> %s has exact east %.6f not east of exact west %.6f - Press any key",
                   viewer.descriptionPath, x.east, x.west);
    }
}

// The whole-degree bounds must be real degrees.
void checkAreaDegrees() {
    // The range takes longitudes counted from -180 to 180 as well as from 0 to 360.
    const int lngs[2] = {viewer.areaWest, viewer.areaEast};
    const int lats[2] = {viewer.areaNorth, viewer.areaSouth};
    for (int lng : lngs) {
        if (lng < -360 || lng > 360) {
            fatalError("\n<ERROR> %s has longitude %d outside -360 to 360 - Press any key",
                       viewer.descriptionPath, lng);
        }
    }
    for (int lat : lats) {
        if (lat < -90 || lat > 90) {
            fatalError("\n<ERROR> %s has latitude %d outside -90 to 90 - Press any key",
                       viewer.descriptionPath, lat);
        }
    }
}

// Where the extras line starts: the line holding the first "=", or the end of the text.
size_t extrasStart(const char* text, size_t length) {
    const char* equals = static_cast<const char*>(memchr(text, '=', length));
    if (equals == nullptr) return length;
    size_t start = static_cast<size_t>(equals - text);
    // Steps back to the line's first character, so the pairs are scanned from the first name on.
    // If the "=" stands on the first line the result is 0; the area part is then empty and
    // readDescription stops on its count.
    while (start > 0 && text[start - 1] != '\n')
        start--;
    return start;
}

}  // namespace

// Whole-degree bounds serve as the exact ones too, so nothing from an earlier area remains.
void setArea(int west, int east, int north, int south) {
    viewer.areaWest = west;
    viewer.areaEast = east;
    viewer.areaNorth = north;
    viewer.areaSouth = south;
    viewer.exactWest = west;
    viewer.exactEast = east;
    viewer.exactNorth = north;
    viewer.exactSouth = south;
    viewer.cellCentres = false;
}

void setCellArea(double west, double east, double north, double south) {
    // Rounds outward so the whole-degree area encloses the exact one: west -10.5 and east 20.25
    // become -11 and 21. This call must come first, since setArea overwrites the exact bounds and
    // clears cellCentres.
    setArea(static_cast<int>(std::floor(west)), static_cast<int>(std::ceil(east)),
            static_cast<int>(std::ceil(north)), static_cast<int>(std::floor(south)));
    viewer.exactWest = west;
    viewer.exactEast = east;
    viewer.exactNorth = north;
    viewer.exactSouth = south;
    viewer.cellCentres = true;
}

void readDescription() {
    printf("Loading %s \n", viewer.descriptionPath);
    FILE* file = openRegularFile(viewer.descriptionPath, "r");
    if (file == nullptr) fatalError("\n<ERROR> Cannot open file - Press any key");
    static char text[DESCRIPTION_FILE_CAP];
    // One byte is left for the terminator; text beyond the buffer is not read.
    size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    // NUL bytes are blanks to both scans, as they are to the area line's.
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\0') text[i] = ' ';
    }
    text[length] = '\0';

    const size_t areaLength = extrasStart(text, length);
    char tooBig[32];
    const int converted = parseDescription(text, areaLength, tooBig, sizeof tooBig);
    // Tested before the counts, because an oversized integer also cuts the count short and would
    // otherwise be reported as a missing value.
    if (tooBig[0] != '\0') {
        fatalError("\n<ERROR> %s holds %s, which does not fit an integer - Press any key",
                   viewer.descriptionPath, tooBig);
    }
    // A P area is given by its one integer.
    const bool polar = *skipBlanks(text) == 'P';
    // The count includes the word, hence 2 here and 5 for the other areas.
    if (polar && converted < 2) {
        fatalError(
            "\n<ERROR> %s holds %d of the 2 values a P area needs, the word and one bound"
            " - Press any key",
            viewer.descriptionPath, converted);
    }
    if (!polar && converted < 5) {
        fatalError("\n<ERROR> %s holds %d of the 5 values an area needs - Press any key",
                   viewer.descriptionPath, converted);
    }
    // Catches "P 0" as well, whose bounds are all zero.
    if (viewer.areaNorth == viewer.areaSouth) {
        fatalError("\n<ERROR> %s has north bound %d equal to south bound %d - Press any key",
                   viewer.descriptionPath, viewer.areaNorth, viewer.areaSouth);
    }
    checkAreaDegrees();

    DescriptionExtras extras;
    // With no "=" in the file this points at the terminator, and the extras keep their defaults.
    parseExtras(text + areaLength, &extras);
    viewer.descriptionExtras = areaLength < length;
    viewer.exactWest = viewer.areaWest;
    viewer.exactEast = viewer.areaEast;
    viewer.exactNorth = viewer.areaNorth;
    viewer.exactSouth = viewer.areaSouth;
    viewer.cellCentres = extras.hasBounds;
    if (extras.hasBounds) {
        // Runs before the exact bounds replace the whole-degree ones stored above.
        checkExactBounds(extras);
        viewer.exactWest = extras.west;
        viewer.exactEast = extras.east;
        viewer.exactNorth = extras.north;
        viewer.exactSouth = extras.south;
    }
    viewer.bodyRadiusKm = extras.hasRadius ? extras.radiusKm : DEFAULT_RADIUS_KM;
    viewer.noDataSet = extras.hasNoData;
    // 0 is also a possible height, so noDataSet has to be consulted before this value means
    // anything.
    viewer.noDataValue = extras.hasNoData ? extras.noData : 0;
}

bool formatDescription(char* out, size_t cap, bool wholeGlobe, int west, int east, int north,
                       int south, const DescriptionExtras& extras) {
    // The zeros on the area line fill the other four integers and the three reals, so
    // parseDescription counts all 12 items. On a false return `out` may hold a truncated text and
    // must not be used.
    size_t used = 0;
    bool fits = true;
    // Appends one piece; once a piece does not fit, the text is refused.
    auto append = [&](int written) {
        // snprintf returns the length it wanted without the terminator: with 10 bytes left, 9
        // characters fit and 10 do not. Adding only lengths that fit keeps used below cap, so cap
        // - used cannot wrap around.
        if (written < 0 || static_cast<size_t>(written) >= cap - used) fits = false;
        if (fits) used += static_cast<size_t>(written);
        return fits;
    };
    // The word must not begin with a capital P, which makes the viewer's area symmetric.
    if (!append(snprintf(out, cap, "%s %d %d %d %d 0 0 0 0 0 0 0\n", wholeGlobe ? "Globe" : "Area",
                         west, east, north, south))) {
        return false;
    }
    // Empty until a pair has been written, then the blank that goes before the next one.
    const char* gap = "";
    if (extras.hasBounds &&
        !append(snprintf(out + used, cap - used, "west=%.10g east=%.10g north=%.10g south=%.10g",
                         extras.west, extras.east, extras.north, extras.south))) {
        return false;
    }
    if (extras.hasBounds) gap = " ";
    if (extras.hasRadius &&
        !append(snprintf(out + used, cap - used, "%sradius_km=%.10g", gap, extras.radiusKm))) {
        return false;
    }
    if (extras.hasRadius) gap = " ";
    if (extras.hasNoData &&
        !append(snprintf(out + used, cap - used, "%snodata=%d", gap, extras.noData))) {
        return false;
    }
    if (extras.hasNoData) gap = " ";
    // The unit must hold no white space, or parseExtras would split it into two items when the
    // text is read back.
    if (extras.unit[0] != '\0' &&
        !append(snprintf(out + used, cap - used, "%sunit=%s", gap, extras.unit))) {
        return false;
    }
    if (extras.unit[0] != '\0') gap = " ";
    // A gap still empty means there were no pairs, so the text ends with the area line; otherwise
    // the pairs' line gets its newline, which has to fit too.
    return gap[0] == '\0' || append(snprintf(out + used, cap - used, "\n"));
}
