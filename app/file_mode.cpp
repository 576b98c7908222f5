#include "app/file_mode.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/command_line.h"
#include "app/platform.h"
#include "app/startup.h"
#include "app/user_folders.h"
#include "app/version.h"
#include "app/viewer_state.h"
#include "data/default_settings.h"
#include "tools/import_dem/dem_files.h"
#include "tools/import_dem/dem_grid.h"

namespace {

// Bumped whenever what the cache holds changes its layout, so older imports are made again.
constexpr int CACHE_LAYOUT = 1;

// The line that says an import is complete; written last, after every file of the import.
constexpr const char* KEY_FILE = "import.key";

[[noreturn]] void fileModeFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fileModeFail(const char* format, ...) {
    fflush(stdout);
    fputs("\n<ERROR> ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputs("\n", stderr);
    endProcess(1);
}

void join(char* out, size_t cap, const char* a, const char* b) {
    if (static_cast<size_t>(snprintf(out, cap, "%s%s", a, b)) >= cap) {
        fileModeFail("The path %s%s is longer than %zu characters", a, b, cap - 1);
    }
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
            return true;
        }
    }
    return false;
}

bool sameAsFile(const char* path, const char* text) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    static char held[8192];
    const size_t length = fread(held, 1, sizeof held, file);
    fclose(file);
    return length == strlen(text) && memcmp(held, text, length) == 0;
}

// The settings file in the user's configuration folder, made with the defaults when there is
// none; says which. Without a folder the loader's own message about the missing file follows.
void prepareSettings(char* settingsPath, size_t cap) {
    char folder[PATH_CAP];
    if (!userFolder(getenv("XDG_CONFIG_HOME"), getenv("HOME"), "/.config", folder, sizeof folder)) {
        fileModeFail(
            "Cannot find a folder for the settings: neither XDG_CONFIG_HOME nor HOME is set");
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
    const int n =
        snprintf(out, cap,
                 "ulvaro import cache %d, viewer %s\n"
                 "source %s %lld %lld.%09ld\n"
                 "beside %d %016llx\n"
                 "size %dx%d exaggeration %d sea %d shape %d cull %d\n"
                 "thresholds %d %.17g %.17g %.17g\n"
                 "nodata %d %.17g\n"
                 "area %d %.17g %.17g %.17g %.17g\n"
                 "radius %d %.17g\n",
                 CACHE_LAYOUT, ULVARO_VERSION, realSource, static_cast<long long>(info.st_size),
                 static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec, besideCount,
                 static_cast<unsigned long long>(besideSum), o.cols, o.rows, o.exaggeration,
                 o.seaLevel, o.shape, withCull ? 1 : 0, o.hasThresholds ? 1 : 0, o.thresholds[0],
                 o.thresholds[1], o.thresholds[2], o.hasNoData ? 1 : 0, o.noData, o.hasArea ? 1 : 0,
                 o.area[0], o.area[1], o.area[2], o.area[3], o.hasRadius ? 1 : 0, o.radiusKm);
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

void openCachedImport(const char* cacheDir, ImportOptions options, ImportFunction import,
                      char* entry, size_t cap) {
    char realSource[PATH_MAX];
    if (realpath(options.source, realSource) == nullptr) {
        fileModeFail("Cannot open %s: %s", options.source, strerror(errno));
    }
    static char key[PATH_MAX + 1024];
    if (!cacheKeyText(realSource, options, !options.noCull, key, sizeof key)) {
        fileModeFail("Cannot open %s: %s", options.source, strerror(errno));
    }
    char folder[32];
    snprintf(folder, sizeof folder, "%016llx/", static_cast<unsigned long long>(hashText(key)));
    join(entry, cap, cacheDir, folder);
    if (!makeFolders(entry)) {
        fileModeFail("Cannot make the cache folder %s: %s", entry, strerror(errno));
    }
    char keyPath[PATH_CAP];
    char launchPath[PATH_CAP];
    char lockPath[PATH_CAP];
    join(keyPath, sizeof keyPath, entry, KEY_FILE);
    join(launchPath, sizeof launchPath, entry, "Ulvaro.tmp");
    join(lockPath, sizeof lockPath, entry, "lock");
    // Two viewers opening the same new file: the second waits for the first one's import and
    // then finds it in the cache.
    const int lock = open(lockPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock >= 0) {
        while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    if (sameAsFile(keyPath, key) && access(launchPath, R_OK) == 0) {
        printf("Cached     %s, imported before into %s\n", options.source, entry);
    } else {
        // Gone while the import runs, so an import cut short is never taken for a whole one.
        unlink(keyPath);
        printf("Importing  %s into %s\n", options.source, entry);
        fflush(stdout);
        char name[TEXT_CAP];
        datasetNameFor(realSource, name, sizeof name);
        options.name = name;
        options.viewerDir = entry;
        options.dataDir = nullptr;
        import(options);
        if (!replaceFile(keyPath, key, strlen(key))) {
            fileModeFail("Cannot write %s: %s", keyPath, strerror(errno));
        }
    }
    fflush(stdout);
    if (lock >= 0) close(lock);
}

bool startFromCommandLine(int* argc, char** argv, ImportFunction import) {
    CommandLine line;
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
        case CommandAction::openFile:
            break;
    }
    ImportOptions& options = line.import;
    const char* problem = inputFileProblem(options.source);
    struct stat info;
    if (problem == nullptr && stat(options.source, &info) != 0) problem = strerror(errno);
    if (problem != nullptr) fileModeFail("Cannot open %s: %s", options.source, problem);

    char cacheDir[PATH_CAP];
    if (!userFolder(getenv("XDG_CACHE_HOME"), getenv("HOME"), "/.cache", cacheDir,
                    sizeof cacheDir)) {
        fileModeFail("Cannot find a folder for imports: neither XDG_CACHE_HOME nor HOME is set");
    }
    if (!findExeDir(viewer.exeDir, PATH_CAP - 64)) viewer.exeDir[0] = '\0';
    char makeCull[PATH_CAP];
    if (findMakeCull(makeCull, sizeof makeCull)) {
        options.makeCull = makeCull;
    } else {
        options.noCull = true;
        printf("Warning    make_cull is not beside the viewer: a whole globe is drawn uncut\n");
    }
    char entry[PATH_CAP];
    openCachedImport(cacheDir, options, import, entry, sizeof entry);

    char settingsPath[PATH_CAP];
    prepareSettings(settingsPath, sizeof settingsPath);
    // Whatever the viewer writes goes where it was started, not beside the executable.
    char here[PATH_CAP];
    if (getcwd(here, sizeof here - 1) == nullptr) {
        fileModeFail("Cannot tell the current folder: %s", strerror(errno));
    }
    readLaunchFileIn(entry);
    join(viewer.exeDir, sizeof viewer.exeDir, here, strcmp(here, "/") == 0 ? "" : "/");
    buildPaths();
    join(viewer.settingsPath, sizeof viewer.settingsPath, settingsPath, "");
    viewer.makeShotFolder = true;
    printf("Shots      %s\n", viewer.screenshotDir);
    fflush(stdout);
    *argc = line.glutArgc;
    argv[line.glutArgc] = nullptr;
    return true;
}
