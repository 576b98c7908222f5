#include "app/file_mode.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/command_line.h"
#include "app/detail.h"
#include "app/startup.h"
#include "app/user_folders.h"
#include "app/version.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/default_settings.h"
#include "data/file_stamps.h"
#include "tools/import_dem/dem_files.h"
#include "tools/import_dem/dem_grid.h"

namespace {

// Bumped whenever what the cache holds changes its layout, so older imports are made again.
constexpr int CACHE_LAYOUT = 3;

// The key of an import and the stamps of the files GDAL read for it; written last, after every
// file of the import, it says the import is complete. Its modification time is when the import
// was last opened, which the cache's size limit goes by.
constexpr const char* KEY_FILE = "import.key";
// Where the importer lists the files GDAL read, until they join the key.
constexpr const char* FILE_LIST = "sources.list";
// The longest key file: the key and the stamps of a source's files.
constexpr size_t KEY_FILE_CAP = PATH_MAX + 1024 + (1 << 16);
// An entry's folder name: the key's hash in 16 hexadecimal digits.
constexpr size_t ENTRY_NAME_LENGTH = 16;

// One file in the cache folder whose bytes, one for each import, viewers lock while they look
// for or make that import; a lock goes with the process that held it, however it ends.
constexpr const char* LOCK_FILE = "lock";

// What the cache's own names take of a path below its folder: the entry, the dataset's folder,
// the longest of its files and the temporary name it is written under first.
constexpr size_t ENTRY_ROOM = 17 + 2 * TEXT_CAP + 64;

// What file mode's failures throw once they have said what failed: a failure before the window
// ends the process, one in a running viewer leaves it as it was.
struct FileModeFailure {};

[[noreturn]] void fileModeFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fileModeFail(const char* format, ...) {
    fflush(stdout);
    fputs("\n<ERROR> ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputs("\n", stderr);
    fflush(stderr);
    throw FileModeFailure{};
}

void join(char* out, size_t cap, const char* a, const char* b) {
    if (static_cast<size_t>(snprintf(out, cap, "%s%s", a, b)) >= cap) {
        fileModeFail("The path %s%s is longer than %zu characters", a, b, cap - 1);
    }
}

// entry.folder + entry.name + "/" + file: a path in the dataset's folder of an entry, or that
// folder itself for an empty file.
void inDatasetFolder(char* out, size_t cap, const CacheEntry& entry, const char* file) {
    if (static_cast<size_t>(snprintf(out, cap, "%s%s/%s", entry.folder, entry.name, file)) >= cap) {
        fileModeFail("The path %s%s/%s is longer than %zu characters", entry.folder, entry.name,
                     file, cap - 1);
    }
}

// The dataset's own launch file, NAME.tmp.
void launchFileName(const CacheEntry& entry, char (&out)[TEXT_CAP + 8]) {
    snprintf(out, sizeof out, "%s.tmp", entry.name);
}

// The file name part of path and the length of its name up to the first dot.
const char* baseName(const char* path, size_t* stemLength) {
    const char* slash = strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    const char* dot = strchr(base, '.');
    *stemLength = dot != nullptr ? static_cast<size_t>(dot - base) : strlen(base);
    return base;
}

// The files beside source whose names share its name up to the first dot: their count and an
// order-free sum of the hashes of their names, sizes and times.
void besideFiles(const char* source, int* count, uint64_t* sum) {
    *count = 0;
    *sum = 0;
    size_t stemLength = 0;
    const char* base = baseName(source, &stemLength);
    if (stemLength == 0) return;
    char folder[PATH_MAX];
    snprintf(folder, sizeof folder, "%.*s", static_cast<int>(base - source), source);
    DIR* dir = opendir(folder[0] != '\0' ? folder : ".");
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // GDAL may keep statistics of its own beside a source it reads (NAME.aux.xml); they
        // come and go with the import and say nothing about the heights.
        const size_t length = strlen(name);
        if (strcmp(name, base) == 0 || strncmp(name, base, stemLength) != 0 ||
            name[stemLength] != '.' || (length > 8 && strcmp(name + length - 8, ".aux.xml") == 0)) {
            continue;
        }
        char path[PATH_MAX];
        struct stat info;
        if (snprintf(path, sizeof path, "%s%s", folder, name) >= static_cast<int>(sizeof path) ||
            stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        char line[PATH_MAX + 64];
        snprintf(line, sizeof line, "%s %lld %lld.%09ld", name,
                 static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
                 info.st_mtim.tv_nsec);
        *sum += hashText(line);
        ++*count;
    }
    closedir(dir);
}

// The cull table maker the importer runs for a whole globe: beside the viewer when installed,
// in its tool folder in a build tree.
bool findMakeCull(char* out, size_t cap) {
    for (const char* place : {"make_cull", "tools/make_cull/make_cull"}) {
        if (static_cast<size_t>(snprintf(out, cap, "%s%s", viewer.exeDir, place)) < cap &&
            viewer.exeDir[0] != '\0' && access(out, X_OK) == 0) {
            // Run as a part of the viewer, so held to what its importer module is.
            const char* problem = ownCodeProblem(out);
            if (problem == nullptr) return true;
            printf("Warning    %s is not run: %s\n", out, problem);
            return false;
        }
    }
    return false;
}

// The key file at path holds key and then nothing but stamps of files that are as they were.
bool keyHolds(const char* path, const char* key) {
    FILE* file = openRegularFile(path, "rb");
    if (file == nullptr) return false;
    static char held[KEY_FILE_CAP];
    const size_t length = fread(held, 1, sizeof held, file);
    fclose(file);
    const size_t keyLength = strlen(key);
    return length < sizeof held && length >= keyLength && memcmp(held, key, keyLength) == 0 &&
           fileStampsHold(held + keyLength, length - keyLength);
}

// The key file: the key, then the stamps the importer listed in the entry.
void writeKeyFile(const char* entry, const char* key) {
    char listPath[PATH_CAP];
    char keyPath[PATH_CAP];
    join(listPath, sizeof listPath, entry, FILE_LIST);
    join(keyPath, sizeof keyPath, entry, KEY_FILE);
    static char text[KEY_FILE_CAP];
    size_t length = static_cast<size_t>(snprintf(text, sizeof text, "%s", key));
    FILE* list = openRegularFile(listPath, "rb");
    if (list != nullptr) {
        length += fread(text + length, 1, sizeof text - length, list);
        fclose(list);
        unlink(listPath);
    }
    if (length >= sizeof text) fileModeFail("The key of the import in %s is too long", entry);
    if (!replaceFile(keyPath, text, length)) {
        fileModeFail("Cannot write %s: %s", keyPath, strerror(errno));
    }
}

// The import at entry was opened now: the size limit keeps those opened last.
void markOpened(const char* entry) {
    char keyPath[PATH_CAP];
    join(keyPath, sizeof keyPath, entry, KEY_FILE);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    utimensat(AT_FDCWD, keyPath, times, AT_SYMLINK_NOFOLLOW);
}

// The settings file in the user's configuration folder, made with the defaults when there is
// none; says which. Without a folder the loader's own message about the missing file follows.
void prepareSettings(char* settingsPath, size_t cap) {
    char folder[PATH_CAP];
    char problem[2 * PATH_CAP];
    const FolderVariables variables = {"XDG_CONFIG_HOME", getenv("XDG_CONFIG_HOME"), getenv("HOME"),
                                       "/.config"};
    if (!userFolder(variables, folder, sizeof folder - 16, problem, sizeof problem)) {
        fileModeFail("Cannot find a folder for the settings: %s", problem);
    }
    join(settingsPath, cap, folder, "Ulvaro.ini");
    struct stat info;
    if (lstat(settingsPath, &info) == 0 || errno != ENOENT) {
        printf("Settings   %s\n", folder);
        return;
    }
    char text[1024];
    formatSettings(text, sizeof text, DEFAULT_COLOURS, DEFAULT_BACKGROUND, DEFAULT_TURN_FRAMES);
    if (!makeFolders(folder) || !replaceFile(settingsPath, text, strlen(text))) {
        printf("Warning    cannot write the default settings into %s: %s\n", folder,
               strerror(errno));
        return;
    }
    printf("Settings   %s: made %s with the default settings\n", folder, "Ulvaro.ini");
}

// The import under way, removed whenever the process ends before it is complete: at an exit
// (a refusal of the importer's ends the process) and at a signal that ends it (Ctrl-C).
char unfinishedImport[PATH_CAP];
volatile sig_atomic_t importUnderWay = 0;
const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction signalsBefore[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];

void removeUnfinishedImport() {
    if (importUnderWay) removeFolderTree(unfinishedImport);
}

void endAtSignal(int sig) {
    removeUnfinishedImport();
    signal(sig, SIG_DFL);
    raise(sig);
}

void watchImport(const char* entry) {
    static bool registered = false;
    if (!registered) atexit(removeUnfinishedImport);
    registered = true;
    snprintf(unfinishedImport, sizeof unfinishedImport, "%s", entry);
    importUnderWay = 1;
    struct sigaction handler = {};
    handler.sa_handler = endAtSignal;
    sigemptyset(&handler.sa_mask);
    for (size_t k = 0; k < sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]; k++)
        sigaction(ENDING_SIGNALS[k], &handler, &signalsBefore[k]);
}

void importComplete() {
    const bool watched = importUnderWay != 0;
    importUnderWay = 0;
    if (!watched) return;
    for (size_t k = 0; k < sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]; k++)
        sigaction(ENDING_SIGNALS[k], &signalsBefore[k], nullptr);
}

double secondsNow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// The cache's lock file, opened (made when missing) for locking its bytes.
int openLockFile(const char* cacheDir) {
    char path[PATH_CAP];
    join(path, sizeof path, cacheDir, LOCK_FILE);
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        const char* reason = fd < 0 ? strerror(errno) : "it is not a regular file of yours";
        if (fd >= 0) close(fd);
        fileModeFail("Cannot use the cache's lock file %s: %s", path, reason);
    }
    return fd;
}

// The byte of the lock file that stands for the import of this hash.
struct flock importByte(uint64_t hash, short type) {
    struct flock byte = {};
    byte.l_type = type;
    byte.l_whence = SEEK_SET;
    byte.l_start = static_cast<off_t>(hash >> 2);
    byte.l_len = 1;
    return byte;
}

// Locks the import's byte of the cache's lock file, waiting for another viewer that holds it
// for at most waitSeconds; returns the lock file's descriptor, which holds the lock until it is
// closed, or -1 on a file system without such locks, where viewers go unlocked as before.
int lockImport(const char* cacheDir, uint64_t hash, const char* source, const char* entry,
               int waitSeconds) {
    const int fd = openLockFile(cacheDir);
    struct flock byte = importByte(hash, F_WRLCK);
    const double start = secondsNow();
    bool said = false;
    while (fcntl(fd, F_OFD_SETLK, &byte) != 0) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            close(fd);
            return -1;
        }
        if (!said) {
            printf("Waiting    for another viewer's import of %s into %s (at most %d s)\n", source,
                   entry, waitSeconds);
            fflush(stdout);
            said = true;
        }
        if (secondsNow() - start >= waitSeconds) {
            close(fd);
            fileModeFail(
                "Gave up after %d s waiting for another viewer's import of %s into %s; give "
                "--wait SECONDS to wait longer",
                waitSeconds, source, entry);
        }
        const struct timespec pause = {0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return fd;
}

// The lock file's descriptor, closed whatever way its holder's work ends.
struct HeldLock {
    int fd = -1;
    ~HeldLock() {
        if (fd >= 0) close(fd);
    }
};

// True when name is an entry's folder name, with its hash.
bool entryHash(const char* name, uint64_t* hash) {
    if (strlen(name) != ENTRY_NAME_LENGTH) return false;
    for (const char* p = name; *p != '\0'; p++)
        if (!isdigit(static_cast<unsigned char>(*p)) && !(*p >= 'a' && *p <= 'f')) return false;
    *hash = strtoull(name, nullptr, 16);
    return true;
}

// The bytes the files of a folder take on the disk, down to depth levels of folders below.
double folderBytes(const char* path, int depth) {
    DIR* dir = opendir(path);
    if (dir == nullptr) return 0.0;
    double bytes = 0.0;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        char child[PATH_MAX];
        struct stat st;
        if (snprintf(child, sizeof child, "%s/%s", path, entry->d_name) >=
                static_cast<int>(sizeof child) ||
            lstat(child, &st) != 0) {
            continue;
        }
        bytes += static_cast<double>(st.st_blocks) * 512.0;
        if (S_ISDIR(st.st_mode) && depth > 0) bytes += folderBytes(child, depth - 1);
    }
    closedir(dir);
    return bytes;
}

// The entries of the cache folder: their names, hashes, sizes and when each was last opened
// (an unfinished one: when it was begun). At most cap of them.
struct CacheFolderEntry {
    char name[ENTRY_NAME_LENGTH + 1];
    uint64_t hash;
    CacheItem item;
};

int listCache(const char* cacheDir, CacheFolderEntry* out, int cap) {
    DIR* dir = opendir(cacheDir);
    if (dir == nullptr) return 0;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        uint64_t hash = 0;
        if (count == cap || !entryHash(entry->d_name, &hash)) continue;
        char folder[PATH_CAP];
        char keyPath[PATH_CAP];
        struct stat st;
        if (snprintf(folder, sizeof folder, "%s%s", cacheDir, entry->d_name) >=
                static_cast<int>(sizeof folder) ||
            lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
            continue;
        }
        struct stat key;
        const bool keyed = snprintf(keyPath, sizeof keyPath, "%s/%s", folder, KEY_FILE) <
                               static_cast<int>(sizeof keyPath) &&
                           lstat(keyPath, &key) == 0;
        const struct stat& opened = keyed ? key : st;
        CacheFolderEntry& e = out[count++];
        snprintf(e.name, sizeof e.name, "%s", entry->d_name);
        e.hash = hash;
        e.item.bytes = static_cast<double>(st.st_blocks) * 512.0 + folderBytes(folder, 1);
        e.item.opened = static_cast<double>(opened.st_mtim.tv_sec) + opened.st_mtim.tv_nsec * 1e-9;
        e.item.keep = false;
    }
    closedir(dir);
    return count;
}

// Removes the entry unless another viewer holds its lock (an import under way); says why not.
bool removeEntry(const char* cacheDir, const CacheFolderEntry& e, int lockFd) {
    char folder[PATH_CAP];
    join(folder, sizeof folder, cacheDir, e.name);
    struct flock byte = importByte(e.hash, F_WRLCK);
    const bool locked = lockFd < 0 || fcntl(lockFd, F_OFD_SETLK, &byte) == 0;
    if (!locked) {
        printf("Kept       %s: another viewer is importing it\n", folder);
        return false;
    }
    const bool removed = removeFolderTree(folder);
    if (lockFd >= 0) {
        byte.l_type = F_UNLCK;
        fcntl(lockFd, F_OFD_SETLK, &byte);
    }
    if (!removed) printf("Kept       %s: %s\n", folder, strerror(errno));
    return removed;
}

CacheFolderEntry listed[MOST_CACHE_ENTRIES];

// Removes the imports opened least recently until the cache holds at most limitBytes; the
// entry just opened stays whatever its size.
void keepCacheWithin(const char* cacheDir, double limitBytes, const char* opened, int lockFd) {
    const int count = listCache(cacheDir, listed, MOST_CACHE_ENTRIES);
    static CacheItem items[MOST_CACHE_ENTRIES];
    static int chosen[MOST_CACHE_ENTRIES];
    for (int k = 0; k < count; k++) {
        items[k] = listed[k].item;
        items[k].keep = strncmp(opened + strlen(cacheDir), listed[k].name, ENTRY_NAME_LENGTH) == 0;
    }
    const int removals = chooseEvictions(items, count, limitBytes, chosen);
    int removed = 0;
    double bytes = 0.0;
    for (int k = 0; k < removals; k++) {
        if (!removeEntry(cacheDir, listed[chosen[k]], lockFd)) continue;
        removed++;
        bytes += listed[chosen[k]].item.bytes;
    }
    if (removed > 0) {
        printf(
            "Cache      removed %d import%s opened least recently (%.1f MB), to hold at most "
            "%.4g MB\n",
            removed, removed == 1 ? "" : "s", bytes / 1e6, limitBytes / 1e6);
    }
}

// The folders makeFolders made for the cache in this open, outermost first: a failed first
// import leaves none of them behind.
char madeCacheFolder[PATH_CAP];

// Removes the cache folder this open made when it holds nothing but the lock file, and the
// folders made above it; another viewer using the cache keeps it.
void removeMadeCacheFolder(const char* cacheDir) {
    if (madeCacheFolder[0] == '\0') return;
    char lockPath[PATH_CAP];
    join(lockPath, sizeof lockPath, cacheDir, LOCK_FILE);
    const int fd = open(lockPath, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0) {
        DIR* dir = opendir(cacheDir);
        bool onlyLock = dir != nullptr;
        while (const dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
            const char* name = entry->d_name;
            if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && strcmp(name, LOCK_FILE) != 0)
                onlyLock = false;
        }
        if (dir != nullptr) closedir(dir);
        if (onlyLock) unlink(lockPath);
    }
    if (fd >= 0) close(fd);
    // From the innermost up to the outermost made; rmdir leaves any that is not empty.
    char folder[PATH_CAP];
    snprintf(folder, sizeof folder, "%s", cacheDir);
    for (;;) {
        size_t length = strlen(folder);
        while (length > 1 && folder[length - 1] == '/')
            folder[--length] = '\0';
        if (length < strlen(madeCacheFolder) || rmdir(folder) != 0) break;
        char* slash = strrchr(folder, '/');
        if (slash == nullptr || slash == folder) break;
        *slash = '\0';
    }
    madeCacheFolder[0] = '\0';
}

// A link at screenshots/ is the user's way to put the shots elsewhere: it is followed, and the
// console names the folder they land in, not the link.
void showShotFolder() {
    char link[PATH_CAP];
    snprintf(link, sizeof link, "%.*s", static_cast<int>(strlen(viewer.screenshotDir)) - 1,
             viewer.screenshotDir);
    struct stat st;
    char real[PATH_MAX];
    if (lstat(link, &st) != 0 || !S_ISLNK(st.st_mode)) {
        printf("Shots      %s\n", viewer.screenshotDir);
    } else if (realpath(link, real) != nullptr && stat(real, &st) == 0 && S_ISDIR(st.st_mode) &&
               strlen(real) + 2 < sizeof viewer.screenshotDir) {
        snprintf(viewer.screenshotDir, sizeof viewer.screenshotDir, "%s%s", real,
                 strcmp(real, "/") == 0 ? "" : "/");
        printf("Shots      %s (the link %s leads there)\n", viewer.screenshotDir, link);
    } else {
        printf("Shots      %s, as the link %s leads to no folder\n", viewer.exeDir, link);
    }
}

}  // namespace

uint64_t hashText(const char* text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char* p = text; *p != '\0'; p++) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool cacheKeyText(const char* realSource, const ImportOptions& o, bool withCull, char* out,
                  size_t cap) {
    struct stat info;
    if (stat(realSource, &info) != 0) return false;
    int besideCount = 0;
    uint64_t besideSum = 0;
    besideFiles(realSource, &besideCount, &besideSum);
    const int n = snprintf(
        out, cap,
        "ulvaro import cache %d, viewer %s\n"
        "source %s %lld %lld.%09ld\n"
        "beside %d %016llx\n"
        "size %dx%d exaggeration %d sea %d shape %d cull %d\n"
        "thresholds %d %.17g %.17g %.17g\n"
        "nodata %d %.17g\n"
        "area %d %.17g %.17g %.17g %.17g\n"
        "read limit %.17g\n"
        "radius %d %.17g\n"
        "window %d %.17g %.17g %.17g %.17g\n",
        CACHE_LAYOUT, ULVARO_VERSION, realSource, static_cast<long long>(info.st_size),
        static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec, besideCount,
        static_cast<unsigned long long>(besideSum), o.cols, o.rows, o.exaggeration, o.seaLevel,
        o.shape, withCull ? 1 : 0, o.hasThresholds ? 1 : 0, o.thresholds[0], o.thresholds[1],
        o.thresholds[2], o.hasNoData ? 1 : 0, o.noData, o.hasArea ? 1 : 0, o.area[0], o.area[1],
        o.area[2], o.area[3], o.readLimit, o.hasRadius ? 1 : 0, o.radiusKm, o.hasWindow ? 1 : 0,
        o.window[0], o.window[1], o.window[2], o.window[3]);
    return n > 0 && static_cast<size_t>(n) < cap;
}

void datasetNameFor(const char* path, char* out, size_t cap) {
    size_t stemLength = 0;
    const char* base = baseName(path, &stemLength);
    snprintf(out, cap, "%.*s", static_cast<int>(stemLength), base);
    if (datasetNameProblem(out) != nullptr || strlen(out) != stemLength) {
        snprintf(out, cap, "%s", "terrain");
    }
}

int chooseEvictions(const CacheItem* items, int count, double limitBytes, int* out) {
    double total = 0.0;
    for (int k = 0; k < count; k++)
        total += items[k].bytes;
    int chosen = 0;
    // The oldest left each time: the entries are few, and nothing needs sorting in place.
    static bool taken[MOST_CACHE_ENTRIES];
    const int seen = count < MOST_CACHE_ENTRIES ? count : MOST_CACHE_ENTRIES;
    for (int k = 0; k < seen; k++)
        taken[k] = items[k].keep;
    while (total > limitBytes) {
        int oldest = -1;
        for (int k = 0; k < seen; k++) {
            if (!taken[k] && (oldest < 0 || items[k].opened < items[oldest].opened)) oldest = k;
        }
        if (oldest < 0) break;
        taken[oldest] = true;
        out[chosen++] = oldest;
        total -= items[oldest].bytes;
    }
    return chosen;
}

FileSession fileSession;

bool openCachedImport(const FileSession& session, ImportOptions options, CacheEntry* out) {
    const char* cacheDir = session.cacheDir;
    HeldLock lock;
    try {
        char realSource[PATH_MAX];
        if (realpath(options.source, realSource) == nullptr) {
            fileModeFail("Cannot open %s: %s", options.source, strerror(errno));
        }
        static char key[PATH_MAX + 1024];
        if (!cacheKeyText(realSource, options, !options.noCull, key, sizeof key)) {
            fileModeFail("Cannot open %s: %s", options.source, strerror(errno));
        }
        const uint64_t hash = hashText(key);
        char folder[32];
        snprintf(folder, sizeof folder, "%016llx/", static_cast<unsigned long long>(hash));
        join(out->folder, sizeof out->folder, cacheDir, folder);
        datasetNameFor(realSource, out->name, sizeof out->name);
        if (!makeFolders(cacheDir, madeCacheFolder, sizeof madeCacheFolder)) {
            fileModeFail("Cannot make the cache folder %s: %s", cacheDir, strerror(errno));
        }
        const char* unfit = privateFolderProblem(cacheDir);
        if (unfit != nullptr) {
            fileModeFail(
                "The cache folder %s %s, so what it holds may not be yours; set XDG_CACHE_HOME "
                "to a folder of your own",
                cacheDir, unfit);
        }
        const char* entry = out->folder;
        char keyPath[PATH_CAP];
        char launchPath[PATH_CAP];
        join(keyPath, sizeof keyPath, entry, KEY_FILE);
        char launchName[TEXT_CAP + 8];
        launchFileName(*out, launchName);
        inDatasetFolder(launchPath, sizeof launchPath, *out, launchName);

        // Two viewers opening the same new file: the second waits for the first one's import
        // and then finds it in the cache.
        lock.fd = lockImport(cacheDir, hash, options.source, entry, session.waitSeconds);
        struct stat st;
        if (lstat(entry, &st) == 0 || errno != ENOENT) {
            char problem[2 * PATH_CAP];
            if (privateTreeProblem(entry, problem, sizeof problem) != nullptr) {
                fileModeFail(
                    "The cache entry %s is not used, nor written to: %s, so it may not be yours; "
                    "remove it if it is",
                    entry, problem);
            }
            if (keyHolds(keyPath, key) && access(launchPath, R_OK) == 0) {
                printf("Cached     %s, imported before into %s\n", options.source, entry);
                markOpened(entry);
                keepCacheWithin(cacheDir, session.limitBytes, entry, lock.fd);
                fflush(stdout);
                madeCacheFolder[0] = '\0';
                return true;
            }
            // An import cut short before its key was written, one whose source's files have
            // changed since, or one of another key that hashed alike: made again from nothing.
            if (!removeFolderTree(entry)) {
                fileModeFail("Cannot remove the unfinished import %s: %s", entry, strerror(errno));
            }
        }
        if (mkdir(entry, 0700) != 0) {
            fileModeFail("Cannot make the cache folder %s: %s", entry, strerror(errno));
        }
        watchImport(entry);
        printf("Importing  %s into %s\n", options.source, entry);
        fflush(stdout);
        char listPath[PATH_CAP];
        join(listPath, sizeof listPath, entry, FILE_LIST);
        options.name = out->name;
        options.viewerDir = entry;
        options.dataDir = nullptr;
        options.folderInMemory = true;
        options.fileListPath = listPath;
        if (!session.import(options)) throw FileModeFailure{};
        writeKeyFile(entry, key);
        importComplete();
        keepCacheWithin(cacheDir, session.limitBytes, entry, lock.fd);
        fflush(stdout);
        madeCacheFolder[0] = '\0';
        return true;
    } catch (const FileModeFailure&) {
        removeUnfinishedImport();
        importComplete();
        if (lock.fd >= 0) close(lock.fd);
        lock.fd = -1;
        removeMadeCacheFolder(cacheDir);
        fflush(stdout);
        return false;
    }
}

void useCacheEntry(const CacheEntry& entry) {
    // The dataset's folder and name come from here, not from the launch file's text, so the
    // cache's path may hold what a launch file cannot carry; the file gives the values.
    try {
        char dataDir[PATH_CAP];
        inDatasetFolder(dataDir, sizeof dataDir, entry, "");
        char launchName[TEXT_CAP + 8];
        launchFileName(entry, launchName);
        readLaunchFileIn(dataDir, launchName);
        join(viewer.datasetName, sizeof viewer.datasetName, entry.name, "");
        join(viewer.dataDir, sizeof viewer.dataDir, dataDir, "");
        buildDatasetPaths();
    } catch (const FileModeFailure&) {
        endProcess(1);
    }
}

bool clearCache(const char* cacheDir) {
    struct stat st;
    if (lstat(cacheDir, &st) != 0 && errno == ENOENT) {
        printf("Cleared    nothing: there is no cache at %s\n", cacheDir);
        return true;
    }
    try {
        const char* unfit = privateFolderProblem(cacheDir);
        if (unfit != nullptr) {
            fileModeFail("The cache folder %s %s, so it is not cleared; remove it yourself",
                         cacheDir, unfit);
        }
        HeldLock lock;
        lock.fd = openLockFile(cacheDir);
        const int count = listCache(cacheDir, listed, MOST_CACHE_ENTRIES);
        int removed = 0;
        double bytes = 0.0;
        for (int k = 0; k < count; k++) {
            if (!removeEntry(cacheDir, listed[k], lock.fd)) continue;
            removed++;
            bytes += listed[k].item.bytes;
        }
        printf("Cleared    %d import%s (%.1f MB) from %s\n", removed, removed == 1 ? "" : "s",
               bytes / 1e6, cacheDir);
        fflush(stdout);
        return removed == count && listCache(cacheDir, listed, MOST_CACHE_ENTRIES) == 0;
    } catch (const FileModeFailure&) {
        return false;
    }
}

namespace {

// The cache folder, from XDG_CACHE_HOME or HOME; a problem with them is fatal.
void findCacheFolder(char* out, size_t cap) {
    char folderProblem[2 * PATH_CAP];
    const FolderVariables variables = {"XDG_CACHE_HOME", getenv("XDG_CACHE_HOME"), getenv("HOME"),
                                       "/.cache"};
    if (!userFolder(variables, out, cap - ENTRY_ROOM, folderProblem, sizeof folderProblem)) {
        fileModeFail("Cannot find a folder for imports: %s", folderProblem);
    }
}

// Everything file mode does before the window, for the files of line; with --export, nothing
// is prepared for a window (no settings, no screenshots folder).
void startFiles(CommandLine& line, ImportFunction import) {
    const bool exporting = line.action == CommandAction::exportModel;
    if (exporting) join(viewer.exportPath, sizeof viewer.exportPath, line.exportPath, "");
    viewer.modelSizeMm = line.modelSizeMm;
    // Every file is looked at now, so that a name mistyped is refused before any window.
    for (int k = 0; k < line.fileCount; k++) {
        const char* file = line.files[k];
        const char* problem = inputFileProblem(file);
        struct stat info;
        if (problem == nullptr && stat(file, &info) != 0) problem = strerror(errno);
        if (problem != nullptr) fileModeFail("Cannot open %s: %s", file, problem);
    }
    char sizeProblem[320];
    double megabytes = 0.0;
    if (!cacheLimitMegabytes(line, getenv(CACHE_SIZE_VARIABLE), &megabytes, sizeProblem,
                             sizeof sizeProblem)) {
        fprintf(stderr, "\n<ERROR> %s - see ulvaro --help\n", sizeProblem);
        endProcess(2);
    }
    FileSession& session = fileSession;
    findCacheFolder(session.cacheDir, sizeof session.cacheDir);
    session.import = import;
    session.waitSeconds = line.waitSeconds;
    session.limitBytes = megabytes * 1e6;
    session.options = line.import;
    if (!findExeDir(viewer.exeDir, PATH_CAP - 64)) viewer.exeDir[0] = '\0';
    static char makeCull[PATH_CAP];
    if (findMakeCull(makeCull, sizeof makeCull)) {
        session.options.makeCull = makeCull;
    } else {
        session.options.noCull = true;
        printf("Warning    make_cull is not beside the viewer: a whole globe is drawn uncut\n");
    }
    for (int k = 0; k < line.fileCount; k++)
        viewer.files[k] = line.files[k];
    viewer.fileCount = line.fileCount;
    viewer.fileIndex = 0;
    handTerrainKeys();
    CacheEntry entry;
    if (!openCachedImport(session, session.options, &entry)) endProcess(1);

    char settingsPath[PATH_CAP] = "";
    if (!exporting) prepareSettings(settingsPath, sizeof settingsPath);
    // Whatever the viewer writes goes where it was started, not beside the executable.
    char here[PATH_CAP];
    if (getcwd(here, sizeof here - 64) == nullptr) {
        fileModeFail(
            "Cannot tell the current folder, or it is too long for the screenshots in it: %s",
            strerror(errno));
    }
    join(viewer.exeDir, sizeof viewer.exeDir, here, strcmp(here, "/") == 0 ? "" : "/");
    buildPaths();
    useCacheEntry(entry);
    join(viewer.settingsPath, sizeof viewer.settingsPath, settingsPath, "");
    viewer.makeShotFolder = true;
    if (!exporting) showShotFolder();
    fflush(stdout);
}

}  // namespace

bool startFromCommandLine(int* argc, char** argv, ImportFunction import) {
    static CommandLine line;
    parseCommandLine(*argc, argv, &line);
    switch (line.action) {
        case CommandAction::launchFile:
            return false;
        case CommandAction::help:
            fputs(VIEWER_USAGE, stdout);
            endProcess(0);
        case CommandAction::version:
            printf("ulvaro %s\n", ULVARO_VERSION);
            endProcess(0);
        case CommandAction::refuse:
            fprintf(stderr, "\n<ERROR> %s - see ulvaro --help\n", line.problem);
            endProcess(2);
        case CommandAction::clearCache:
            try {
                char cacheDir[PATH_CAP];
                findCacheFolder(cacheDir, sizeof cacheDir);
                endProcess(clearCache(cacheDir) ? 0 : 1);
            } catch (const FileModeFailure&) {
                endProcess(1);
            }
        case CommandAction::openFile:
        case CommandAction::exportModel:
            break;
    }
    try {
        startFiles(line, import);
    } catch (const FileModeFailure&) {
        endProcess(1);
    }
    *argc = line.glutArgc;
    argv[line.glutArgc] = nullptr;
    return true;
}
