#include "app/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The length of path without its trailing slashes.
static int withoutTrailingSlashes(const char* path) {
    size_t length = strlen(path);
    while (length > 0 && path[length - 1] == '/')
        length--;
    return static_cast<int>(length);
}

bool userFolder(const char* xdgValue, const char* home, const char* homeFallback, char* out,
                size_t cap) {
    int n = -1;
    if (xdgValue != nullptr && xdgValue[0] == '/') {
        n = snprintf(out, cap, "%.*s/ulvaro/", withoutTrailingSlashes(xdgValue), xdgValue);
    } else if (home != nullptr && home[0] == '/') {
        n = snprintf(out, cap, "%.*s%s/ulvaro/", withoutTrailingSlashes(home), home, homeFallback);
    }
    return n > 0 && static_cast<size_t>(n) < cap;
}

bool makeFolders(const char* path) {
    char partial[4096];
    const size_t length = strlen(path);
    if (length >= sizeof partial) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(partial, path, length + 1);
    for (size_t i = 1; i <= length; i++) {
        if (partial[i] != '/' && partial[i] != '\0') continue;
        const char kept = partial[i];
        partial[i] = '\0';
        if (mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
        partial[i] = kept;
    }
    struct stat info;
    if (stat(path, &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}
