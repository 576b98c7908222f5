/*
 * Makes shot names, writes the list of them and reads it back. formatShotName is the one place
 * that spells a name, and the parser accepts a line only if that function would write it the same
 * way, so the two sides cannot drift apart. The stream from createShotList stays open and takes
 * one line per shot.
 */
#include "data/shot_list.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "base/platform.h"
#include "base/viewer_state.h"

static constexpr char SHOT_NAME_PREFIX[] = "Ulvaro";

void formatShotName(char (&name)[SHOT_NAME_CAP], int number) {
    snprintf(name, sizeof name, "%s%04d%s", SHOT_NAME_PREFIX, number, ".bmp");
}

FILE* createShotList(const char* dir) {
    char path[PATH_CAP];
    if (static_cast<size_t>(snprintf(path, sizeof path, "%s%s", dir, SHOT_LIST_NAME)) >=
        sizeof path) {
        return nullptr;
    }
    char partPath[PATH_CAP + 64];
    const int fd = createFileBeside(path, partPath, sizeof partPath);
    if (fd < 0) return nullptr;
    FILE* file = rename(partPath, path) == 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        close(fd);
        unlink(partPath);
    }
    return file;
}

void appendShotList(FILE* list, const char* shotName) {
    fprintf(list, "%s\n", shotName);
    fflush(list);
}

// A number is read back by writing it again: only the one spelling formatShotName gives for it
// (no extra leading zero, no sign) is a shot's name.
static bool parseShotName(const char* line, size_t length, int* number) {
    const size_t prefix = sizeof SHOT_NAME_PREFIX - 1;
    if (length <= prefix || memcmp(line, SHOT_NAME_PREFIX, prefix) != 0) return false;
    long long value = 0;
    size_t at = prefix;
    // The bound is tested before each digit, so value gets at most one digit past INT_MAX and
    // cannot overflow the long long.
    for (; at < length && line[at] >= '0' && line[at] <= '9' && value <= INT_MAX; at++)
        value = value * 10 + (line[at] - '0');
    if (at == prefix || value > INT_MAX) return false;
    char name[SHOT_NAME_CAP];
    formatShotName(name, static_cast<int>(value));
    // Ulvaro00012.bmp reads as 12, is written again as Ulvaro0012.bmp and fails here. This
    // comparison is also what checks the ".bmp" ending.
    if (strlen(name) != length || memcmp(name, line, length) != 0) return false;
    *number = static_cast<int>(value);
    return true;
}

int parseShotList(const char* text, size_t length, int* numbers, int cap) {
    int count = 0;
    size_t start = 0;
    while (start < length) {
        const void* end = memchr(text + start, '\n', length - start);
        // Tested before the store below, so numbers is never written past cap.
        if (end == nullptr || count == cap) return -1;
        const size_t lineLength = static_cast<size_t>(static_cast<const char*>(end) - text) - start;
        if (!parseShotName(text + start, lineLength, &numbers[count])) return -1;
        count++;
        start += lineLength + 1;
    }
    return count;
}
