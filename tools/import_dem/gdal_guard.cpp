#include "tools/import_dem/gdal_guard.h"

#include <cpl_vsi_virtual.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The first name kept from GDAL, with why; GDAL may open files from several threads at once.
std::mutex keptLock;
std::string kept;
// An import is under way: the guard stands; otherwise everything passes, as for any program.
std::atomic<bool> guarding{false};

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

// A change to the local files is refused, as GDAL's own handler reports one it may not make.
bool refused() {
    if (!guarding) return false;
    errno = EACCES;
    return true;
}

// The importer only reads through GDAL; it writes its own files itself, through the link-safe
// writer. So GDAL is kept from writing anything beside the source (its NAME.aux.xml notes, a
// compressed file's index), where a planted link would be followed. Reads go to GDAL's own
// handler once mayOpen lets them.
class GuardedFiles : public VSIFilesystemHandler {
   public:
    explicit GuardedFiles(VSIFilesystemHandler* local) : local_(local) {}
    ~GuardedFiles() override { delete local_; }

    VSIVirtualHandle* Open(const char* name, const char* access, bool setError,
                           CSLConstList options) override {
        const bool writes = strpbrk(access, "wa+") != nullptr;
        if (guarding && (writes || !mayOpen(name))) {
            errno = writes ? EACCES : ENXIO;
            if (setError) VSIError(VSIE_FileError, "%s: not opened", name);
            return nullptr;
        }
        return local_->Open(name, access, setError, options);
    }
    int Stat(const char* name, VSIStatBufL* out, int flags) override {
        return local_->Stat(name, out, flags);
    }
    int Unlink(const char* name) override { return refused() ? -1 : local_->Unlink(name); }
    int Mkdir(const char* name, long mode) override {
        return refused() ? -1 : local_->Mkdir(name, mode);
    }
    int Rmdir(const char* name) override { return refused() ? -1 : local_->Rmdir(name); }
    int RmdirRecursive(const char* name) override {
        return refused() ? -1 : local_->RmdirRecursive(name);
    }
    char** ReadDir(const char* name) override { return local_->ReadDir(name); }
    char** ReadDirEx(const char* name, int most) override { return local_->ReadDirEx(name, most); }
    char** SiblingFiles(const char* name) override { return local_->SiblingFiles(name); }
    int Rename(const char* from, const char* to) override {
        return refused() ? -1 : local_->Rename(from, to);
    }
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
    VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override {
        return local_->OpenDir(name, depth, options);
    }
    char** GetFileMetadata(const char* name, const char* domain, CSLConstList options) override {
        return local_->GetFileMetadata(name, domain, options);
    }
    bool SetFileMetadata(const char* name, CSLConstList metadata, const char* domain,
                         CSLConstList options) override {
        return !refused() && local_->SetFileMetadata(name, metadata, domain, options);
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

void guardGdalFiles(bool on) {
    static bool installed = false;
    if (!installed) {
        installed = true;
        // GDAL owns its handlers and deletes them when it shuts down; the guard, which took
        // the place of the local one, deletes that.
        VSIFileManager::InstallHandler("", new GuardedFiles(VSIFileManager::GetHandler("/")));
    }
    guarding = on;
}

bool takeGuardedFile(char* out, size_t cap) {
    std::lock_guard<std::mutex> hold(keptLock);
    if (kept.empty()) return false;
    snprintf(out, cap, "%s", kept.c_str());
    kept.clear();
    return true;
}
