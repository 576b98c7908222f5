#include "tools/import_dem/gdal_guard.h"

#include <cpl_vsi_virtual.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The first name kept from GDAL, with why; GDAL may open files from several threads at once.
std::mutex keptLock;
std::string kept;

// Whether GDAL may go on to open name: anything but a name that is there and is neither a
// regular file nor a folder. Looked at without opening it, so no device is ever opened.
bool mayOpen(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
    const char* what = S_ISFIFO(st.st_mode) ? "a FIFO" : "a device or socket";
    std::lock_guard<std::mutex> hold(keptLock);
    if (kept.empty())
        kept = std::string("GDAL reads ") + name + " with it, and it is " + what +
               ", not a regular file";
    return false;
}

// Everything but the opens goes to GDAL's own handler as it is.
class GuardedFiles : public VSIFilesystemHandler {
   public:
    explicit GuardedFiles(VSIFilesystemHandler* local) : local_(local) {}
    ~GuardedFiles() override { delete local_; }

    VSIVirtualHandle* Open(const char* name, const char* access, bool setError,
                           CSLConstList options) override {
        if (!mayOpen(name)) {
            errno = ENXIO;
            if (setError) VSIError(VSIE_FileError, "%s: not a regular file", name);
            return nullptr;
        }
        return local_->Open(name, access, setError, options);
    }
    int Stat(const char* name, VSIStatBufL* out, int flags) override {
        return local_->Stat(name, out, flags);
    }
    int Unlink(const char* name) override { return local_->Unlink(name); }
    int* UnlinkBatch(CSLConstList names) override { return local_->UnlinkBatch(names); }
    int Mkdir(const char* name, long mode) override { return local_->Mkdir(name, mode); }
    int Rmdir(const char* name) override { return local_->Rmdir(name); }
    int RmdirRecursive(const char* name) override { return local_->RmdirRecursive(name); }
    char** ReadDir(const char* name) override { return local_->ReadDir(name); }
    char** ReadDirEx(const char* name, int most) override { return local_->ReadDirEx(name, most); }
    char** SiblingFiles(const char* name) override { return local_->SiblingFiles(name); }
    int Rename(const char* from, const char* to) override { return local_->Rename(from, to); }
    int IsCaseSensitive(const char* name) override { return local_->IsCaseSensitive(name); }
    GIntBig GetDiskFreeSpace(const char* name) override { return local_->GetDiskFreeSpace(name); }
    int SupportsSparseFiles(const char* name) override { return local_->SupportsSparseFiles(name); }
    int HasOptimizedReadMultiRange(const char* name) override {
        return local_->HasOptimizedReadMultiRange(name);
    }
    const char* GetActualURL(const char* name) override { return local_->GetActualURL(name); }
    const char* GetOptions() override { return local_->GetOptions(); }
    char* GetSignedURL(const char* name, CSLConstList options) override {
        return local_->GetSignedURL(name, options);
    }
    bool Sync(const char* source, const char* target, const char* const* options,
              GDALProgressFunc progress, void* progressData, char*** outputs) override {
        return local_->Sync(source, target, options, progress, progressData, outputs);
    }
    VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override {
        return local_->OpenDir(name, depth, options);
    }
    char** GetFileMetadata(const char* name, const char* domain, CSLConstList options) override {
        return local_->GetFileMetadata(name, domain, options);
    }
    bool SetFileMetadata(const char* name, CSLConstList metadata, const char* domain,
                         CSLConstList options) override {
        return local_->SetFileMetadata(name, metadata, domain, options);
    }
    bool AbortPendingUploads(const char* name) override {
        return local_->AbortPendingUploads(name);
    }
    std::string GetStreamingFilename(const std::string& name) const override {
        return local_->GetStreamingFilename(name);
    }
    bool IsLocal(const char* name) override { return local_->IsLocal(name); }
    bool SupportsSequentialWrite(const char* name, bool localTemp) override {
        return local_->SupportsSequentialWrite(name, localTemp);
    }
    bool SupportsRandomWrite(const char* name, bool localTemp) override {
        return local_->SupportsRandomWrite(name, localTemp);
    }
    bool SupportsRead(const char* name) override { return local_->SupportsRead(name); }

   private:
    VSIFilesystemHandler* local_;
};

}  // namespace

void guardGdalFiles() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // GDAL owns its handlers and deletes them when it shuts down; the guard, which took the
    // place of the local one, deletes that.
    VSIFileManager::InstallHandler("", new GuardedFiles(VSIFileManager::GetHandler("/")));
}

bool takeGuardedFile(char* out, size_t cap) {
    std::lock_guard<std::mutex> hold(keptLock);
    if (kept.empty()) return false;
    snprintf(out, cap, "%s", kept.c_str());
    kept.clear();
    return true;
}
