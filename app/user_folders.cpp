/*
 * Chooses the user's folder from environment values, creates folders, and checks that a folder or
 * a whole tree belongs to the effective user and has no write bit for group or others. The two
 * public checks return nullptr when nothing is wrong. Otherwise privateFolderProblem, which
 * follows links, gives a bare reason, while privateTreeProblem, which refuses links, writes a
 * sentence with the path into the caller's buffer and stops at the first problem. makeFolders
 * reports a failure through errno.
 */
#include "app/user_folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The length of path without its trailing slashes.
int withoutTrailingSlashes(const char* path) {
    // "/data//" gives 5. A path of slashes alone gives 0, so the root with "/ulvaro/" added does
    // not start with two slashes.
    size_t length = strlen(path);
    while (length > 0 && path[length - 1] == '/')
        length--;
    return static_cast<int>(length);
}

// What makes one file or folder of a private tree unfit, or nullptr.
const char* privateEntryProblem(const struct stat& st) {
    // Needs a result of lstat: stat would describe the link's target, and this test could not see
    // the link.
    if (S_ISLNK(st.st_mode)) return "is a link";
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return "is neither a file nor a folder";
    if (st.st_uid != geteuid()) return "is owned by another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "is writable by other users";
    return nullptr;
}

// privateTreeProblem below path, which is a folder already checked; depth bounds the walk.
const char* treeBelowProblem(const char* path, int depth, char* problem, size_t cap) {
    DIR* dir = opendir(path);
    if (dir == nullptr) {
        snprintf(problem, cap, "%s cannot be read: %s", path, strerror(errno));
        return problem;
    }
    const char* found = nullptr;
    while (found == nullptr) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        char child[PATH_MAX];
        struct stat st;
        if (snprintf(child, sizeof child, "%s/%s", path, entry->d_name) >=
                static_cast<int>(sizeof child) ||
            lstat(child, &st) != 0) {
            snprintf(problem, cap, "%s/%s cannot be read", path, entry->d_name);
            found = problem;
            break;
        }
        const char* reason = privateEntryProblem(st);
        if (reason == nullptr && S_ISDIR(st.st_mode)) {
            // The walk starts with depth 1, so a folder directly in the top one is read with depth
            // 0, and a folder inside that is refused.
            reason = depth > 0 ? nullptr : "lies too deep for an import";
            // The nested call has already written the full sentence into the same buffer. reason
            // stays nullptr, so the sentence is not overwritten below.
            if (reason == nullptr) found = treeBelowProblem(child, depth - 1, problem, cap);
        }
        if (reason != nullptr) {
            snprintf(problem, cap, "%s %s", child, reason);
            found = problem;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

bool userFolder(const FolderVariables& v, char* out, size_t cap, char* problem, size_t problemCap) {
    // A relative value counts as not set, and HOME is used instead.
    const bool xdgAbsolute = v.xdgValue != nullptr && v.xdgValue[0] == '/';
    const bool homeAbsolute = v.home != nullptr && v.home[0] == '/';
    if (!xdgAbsolute && !homeAbsolute) {
        if (v.home != nullptr && v.home[0] != '\0') {
            snprintf(problem, problemCap,
                     "HOME is \"%s\", not an absolute path, and %s names no absolute folder "
                     "either; set %s to one",
                     v.home, v.xdgName, v.xdgName);
        } else {
            snprintf(problem, problemCap, "neither %s nor HOME is set to an absolute folder",
                     v.xdgName);
        }
        return false;
    }
    const char* variable = xdgAbsolute ? v.xdgName : "HOME";
    const char* value = xdgAbsolute ? v.xdgValue : v.home;
    const char* below = xdgAbsolute ? "" : v.homeFallback;
    const int length = withoutTrailingSlashes(value);
    const int n = snprintf(out, cap, "%.*s%s/ulvaro/", length, value, below);
    // snprintf returns the length the whole text needs, even when it was cut, so n must stay below
    // cap to leave a place for the terminator.
    if (n > 0 && static_cast<size_t>(n) < cap) return true;
    // The files stored below the folder take the rest of a path's length.
    const long room = static_cast<long>(cap) - 1 - (n - length);
    // n - length is the fixed part added to the value. With cap 100 and a 95-character value,
    // "/ulvaro/" makes n 103, and room is 100 - 1 - 8 = 91.
    snprintf(problem, problemCap,
             "%s is %d characters long, more than the %ld the viewer can take with its files "
             "below it; set %s to a shorter folder",
             variable, length, room < 0 ? 0 : room, v.xdgName);
    return false;
}

bool makeFolders(const char* path, char* firstMade, size_t cap) {
    // Stays empty when every folder existed. After a failure halfway it still names the topmost
    // folder made, so the caller can tell what is new.
    if (firstMade != nullptr && cap > 0) firstMade[0] = '\0';
    char partial[PATH_MAX];
    const size_t length = strlen(path);
    if (length >= sizeof partial) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(partial, path, length + 1);
    // Starting at 1 skips the leading slash, which would leave an empty name. The terminator
    // counts as an end too, so "/a/b" makes "/a" and then "/a/b".
    for (size_t i = 1; i <= length; i++) {
        if (partial[i] != '/' && partial[i] != '\0') continue;
        const char kept = partial[i];
        partial[i] = '\0';
        if (mkdir(partial, 0700) == 0) {
            if (firstMade != nullptr && cap > 0 && firstMade[0] == '\0')
                snprintf(firstMade, cap, "%s", partial);
        } else if (errno != EEXIST) {
            return false;
        }
        partial[i] = kept;
    }
    struct stat info;
    // EEXIST also comes from a plain file of that name, so the loop alone does not prove that path
    // is a folder.
    if (stat(path, &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

const char* privateFolderProblem(const char* path) {
    char real[PATH_MAX];
    struct stat st;
    if (realpath(path, real) == nullptr || stat(real, &st) != 0) return strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    if (st.st_uid != geteuid()) return "is owned by another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "is writable by other users";
    char* slash = strrchr(real, '/');
    // Cuts real to its parent: "/srv/data" becomes "/srv", while "/data" keeps its slash and
    // becomes "/".
    slash[slash == real ? 1 : 0] = '\0';
    if (stat(real, &st) != 0) return strerror(errno);
    // In a folder with the sticky bit, other users cannot rename or remove an entry they do not
    // own, so a shared folder such as /tmp is accepted as the parent.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
        return "is in a folder that other users can write, where they could replace it";
    }
    return nullptr;
}

const char* privateTreeProblem(const char* path, char* problem, size_t cap) {
    char top[PATH_MAX];
    // With a trailing slash lstat would follow a link at the top, and the link would go unnoticed.
    snprintf(top, sizeof top, "%.*s", withoutTrailingSlashes(path), path);
    struct stat st;
    if (lstat(top, &st) != 0) {
        snprintf(problem, cap, "%s cannot be read: %s", top, strerror(errno));
        return problem;
    }
    const char* reason = privateEntryProblem(st);
    // privateEntryProblem accepts plain files as well, but the top has to be a folder that can be
    // walked.
    if (reason == nullptr && !S_ISDIR(st.st_mode)) reason = "is not a folder";
    if (reason != nullptr) {
        snprintf(problem, cap, "%s %s", top, reason);
        return problem;
    }
    // An import is its folder, its dataset's folder and their files.
    return treeBelowProblem(top, 1, problem, cap);
}
