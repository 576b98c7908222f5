/*
 * Writes and checks one-line stamps of files. Both directions build the part before the path with
 * the same formatter, so a check is a plain text comparison: the stored head against one made anew
 * from what stat reports now. Appending adds to a caller's growing text, and checking walks such a
 * text stamp by stamp and stops at the first that fails.
 */
#include "data/file_stamps.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* STAMP_WORD = "file ";

// The fields of a stamp before its path.
int formatStampHead(char* out, size_t cap, const struct stat& info, size_t pathLength) {
    return snprintf(out, cap, "%s%lld %lld.%09ld %zu ", STAMP_WORD,
                    static_cast<long long>(info.st_size),
                    static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec, pathLength);
}

}  // namespace

bool appendFileStamp(const char* path, char* out, size_t cap, size_t* used) {
    struct stat info;
    if (stat(path, &info) != 0 || *used >= cap) return false;
    const size_t pathLength = strlen(path);
    char head[96];
    const int headLength = formatStampHead(head, sizeof head, info, pathLength);
    // The 1 is for the line end. The test below uses >= so that a byte is left for the closing
    // zero, and nothing is written to out before it passes.
    const size_t length = static_cast<size_t>(headLength) + pathLength + 1;
    if (headLength < 0 || *used + length >= cap) return false;
    char* end = out + *used;
    memcpy(end, head, static_cast<size_t>(headLength));
    memcpy(end + headLength, path, pathLength);
    end[length - 1] = '\n';
    end[length] = '\0';
    *used += length;
    return true;
}

bool fileStampsHold(const char* text, size_t length) {
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        // The head is short; its path length says where the path ends.
        const char* space = p;
        // Steps past four blanks, those after the word, the size, the time and the length: in
        // "file 12 34.000000005 5 a.txt" space ends on the "a".
        for (int fields = 0; fields < 4 && space < end; space++)
            if (*space == ' ') fields++;
        const std::string head(p, static_cast<size_t>(space - p));
        long long size = 0;
        long long seconds = 0;
        long nanoseconds = 0;
        size_t pathLength = 0;
        int consumed = 0;
        // The numbers read for size and time only prove the form; just pathLength is used further
        // on. It must leave room for the line end inside the text, which keeps space[pathLength]
        // within bounds.
        if (head.compare(0, strlen(STAMP_WORD), STAMP_WORD) != 0 ||
            sscanf(head.c_str() + strlen(STAMP_WORD), "%lld %lld.%ld %zu %n", &size, &seconds,
                   &nanoseconds, &pathLength, &consumed) != 4 ||
            static_cast<size_t>(consumed) != head.size() - strlen(STAMP_WORD) ||
            pathLength >= static_cast<size_t>(end - space) || space[pathLength] != '\n') {
            return false;
        }
        const std::string path(space, pathLength);
        struct stat info;
        char now[96];
        char then[96];
        if (stat(path.c_str(), &info) != 0) return false;
        formatStampHead(now, sizeof now, info, pathLength);
        snprintf(then, sizeof then, "%s", head.c_str());
        if (strcmp(now, then) != 0) return false;
        p = space + pathLength + 1;
    }
    return true;
}
