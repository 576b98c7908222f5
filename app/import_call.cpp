#include "app/import_call.h"

#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

#include "app/platform.h"
#include "app/viewer_state.h"

namespace {

using ModuleEntry = void (*)(const ImportOptions*, const char*);

constexpr const char* MODULE_NAME = "ulvaro_import.so";

}  // namespace

void importWithModule(const ImportOptions& options) {
    char exeDir[PATH_CAP];
    if (!findExeDir(exeDir, sizeof exeDir)) exeDir[0] = '\0';
    void* module = nullptr;
    char path[PATH_CAP + 64];
    for (const char* folder : {"", ULVARO_MODULE_DIR}) {
        if (snprintf(path, sizeof path, "%s%s%s", exeDir, folder, MODULE_NAME) <
            static_cast<int>(sizeof path)) {
            module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        }
        if (module != nullptr) break;
    }
    const ModuleEntry entry = module != nullptr
                                  ? reinterpret_cast<ModuleEntry>(dlsym(module, "ulvaroRunImport"))
                                  : nullptr;
    if (entry == nullptr) {
        fflush(stdout);
        fprintf(stderr, "\n<ERROR> Cannot load the importer %s from %s or %s%s: %s\n", MODULE_NAME,
                exeDir, exeDir, ULVARO_MODULE_DIR, dlerror());
        endProcess(1);
    }
    entry(&options, "\n<ERROR> ");
    fflush(stdout);
}
