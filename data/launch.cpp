/*
 * Moves launch values between text and the fields of `viewer`. A reader pulls the file into one
 * buffer, drops each CR before an LF, and lets the parser walk the text with a cursor that the
 * scan helpers advance. The parser only reports how far it came; its caller turns an overlong line
 * or a short count into a fatal error. Fields converted before a failure stay written in `viewer`.
 */
#include "data/launch.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"

namespace {

// A read position in launch file text.
struct Cursor {
    const char* p;
    const char* end;
};

void skipSpace(Cursor& c) {
    while (c.p < c.end && isspace(static_cast<unsigned char>(*c.p)))
        c.p++;
}

enum class Scan { ok, failed, tooLong };

// %[^'\n']: one or more characters up to an apostrophe, a line end or the end of the text.
Scan scanText(Cursor& c, char* out, size_t cap) {
    const char* start = c.p;
    while (c.p < c.end && *c.p != '\'' && *c.p != '\n')
        c.p++;
    size_t n = static_cast<size_t>(c.p - start);
    if (n == 0) return Scan::failed;
    // The terminator needs a place too: a field of 8 bytes takes 7 characters and refuses 8. A
    // refused text leaves the field as it was.
    if (n >= cap) return Scan::tooLong;
    memcpy(out, start, n);
    out[n] = '\0';
    return Scan::ok;
}

// %d: optional white space, an optional sign, one or more digits. A value outside int does not
// convert.
Scan scanInt(Cursor& c, int* out) {
    skipSpace(c);
    const char* p = c.p;
    bool negative = false;
    if (p < c.end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long value = 0;
    const char* digits = p;
    while (p < c.end && isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p++ - '0');
        // Stopping at the first digit past the bound keeps the long long from overflowing on a
        // long run of digits. The bound is one above INT_MAX so that the digits of INT_MIN get
        // through: 2147483648 passes here, and without a minus sign fails the range test below.
        if (value > static_cast<long long>(INT_MAX) + 1) return Scan::failed;
    }
    if (p == digits) return Scan::failed;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return Scan::failed;
    *out = static_cast<int>(value);
    c.p = p;
    return Scan::ok;
}

}  // namespace

const LaunchText launchTexts[LAUNCH_TEXTS] = {
    {1, viewer.datasetName, sizeof viewer.datasetName},
    {2, viewer.dataDir, sizeof viewer.dataDir},
    {11, viewer.heightExt, sizeof viewer.heightExt},
};

size_t dropCarriageReturns(char* text, size_t length) {
    size_t kept = 0;
    for (size_t i = 0; i < length; i++) {
        // Only a CR directly before an LF goes, so a lone CR or one at the very end of the text
        // stays. "a\r\nb" shrinks from 4 characters to 3.
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') continue;
        text[kept++] = text[i];
    }
    return kept;
}

LaunchFields parseLaunchFile(const char* text, size_t length) {
    Cursor c = {text, text + length};
    LaunchFields result = {0, 0, 0};
    int* const numbers[8] = {&viewer.launchLow, &viewer.launchMid,    &viewer.launchHigh,
                             &viewer.seaLevel,  &viewer.exaggeration, &viewer.gridCols,
                             &viewer.gridRows,  &viewer.sphereFlag};
    const LaunchText* nextText = launchTexts;
    int* const* nextNumber = numbers;
    for (int line = 1; line <= LAUNCH_VALUES; line++) {
        Scan scan;
        if (nextText < launchTexts + LAUNCH_TEXTS && nextText->line == line) {
            scan = scanText(c, nextText->field, nextText->size);
            if (scan == Scan::tooLong) {
                result.longLine = line;
                result.longest = static_cast<int>(nextText->size) - 1;
            }
            nextText++;
        } else {
            scan = scanInt(c, *nextNumber++);
        }
        if (scan != Scan::ok) break;
        result.converted++;
        // Steps over the line end, which would otherwise make the next scanText fail at once;
        // blank lines and leading blanks go with it. A text that stopped at an apostrophe leaves
        // the cursor on it, so the following field fails; after the last field that does no harm.
        skipSpace(c);
    }
    return result;
}

void readLaunchFileAt(const char* path, const char* shownName) {
    FILE* file = openRegularFile(path, "r");
    if (file == nullptr) fatalError("\n<ERROR> Cannot open %s - Press any key", shownName);
    readLaunchText(file, shownName);
}

void readLaunchText(FILE* file, const char* shownName) {
    static char text[LAUNCH_FILE_CAP];
    // The buffer gets no terminator, so the length alone marks the end of the text. Bytes past
    // LAUNCH_FILE_CAP are not looked at.
    size_t length = fread(text, 1, sizeof text, file);
    fclose(file);
    length = dropCarriageReturns(text, length);

    const LaunchFields fields = parseLaunchFile(text, length);
    // Tested before the count, because a long line also ends the parse early and would otherwise
    // be reported as missing values.
    if (fields.longLine != 0) {
        fatalError("\n<ERROR> %s line %d is longer than %d characters - Press any key", shownName,
                   fields.longLine, fields.longest);
    }
    if (fields.converted < LAUNCH_VALUES) {
        fatalError("\n<ERROR> %s holds %d of its %d values - Press any key", shownName,
                   fields.converted, LAUNCH_VALUES);
    }
}

void useLaunchFolder(const char* path) {
    const char* slash = strrchr(path, '/');
    // The length includes the slash: "maps/mars.txt" gives 5 and the folder "maps/". A path
    // without a slash gives 0, which leaves exeDir empty.
    const size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (folder >= sizeof viewer.exeDir) {
        fatalError("\n<ERROR> Path %s is longer than %d characters - Press any key", path,
                   PATH_CAP - 1);
    }
    memcpy(viewer.exeDir, path, folder);
    viewer.exeDir[folder] = '\0';
}

bool formatLaunch(char* out, size_t cap, const LaunchValues& v) {
    const int n =
        snprintf(out, cap, "%s\n%s\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%s\n", v.name, v.dataDir, v.low,
                 v.mid, v.high, v.seaLevel, v.exaggeration, v.cols, v.rows, v.sphere, v.heightExt);
    // snprintf returns the length the whole text needs, so a result equal to cap already means
    // that the last character was cut for the terminator.
    return n >= 0 && static_cast<size_t>(n) < cap;
}
