// Preloaded into the viewer by scripts/soak and scripts/memcheck. Counts the frames (buffer
// swaps) and, when built with COUNT_ALLOCATIONS, the heap allocations of every thread: all of
// them, and those the viewer's own code asked for (the first caller outside the C and C++
// runtimes lies in the executable). After every swap it rewrites one line, "frames allocations
// own-allocations", at the start of the file named by ULVARO_PROBE, so that a script can follow
// the viewer while it runs. With ULVARO_PROBE_TRACE=N, the call stacks of the viewer's own
// allocations from frame N on go to standard error.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long long frames;
static int statusFd = -1;

#ifdef COUNT_ALLOCATIONS

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

enum { RANGES = 16 };

// Address ranges of loaded code: [0] the executable, then the runtimes and this probe, which
// are skipped when looking for the code that asked for memory.
static uintptr_t rangeStart[RANGES], rangeEnd[RANGES];
static int rangeCount = 1;
static long long allocations, ownAllocations, heapBytes;
static long long traceFrom = -1;
static __thread int busy;  // inside the probe: its own allocations are not counted

static int runtimeName(const char* name) {
    static const char* const runtimes[] = {"/libc.so", "/libstdc++.so", "/libgcc_s.so",
                                           "frame_probe"};
    for (size_t i = 0; i < sizeof runtimes / sizeof runtimes[0]; i++) {
        if (strstr(name, runtimes[i]) != NULL) return 1;
    }
    return 0;
}

static int addRange(struct dl_phdr_info* info, size_t size, void* seen) {
    (void)size;
    const int isExecutable = (*(int*)seen)++ == 0;  // the main program comes first
    if (!isExecutable && !runtimeName(info->dlpi_name)) return 0;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_X)) continue;
        const int slot = isExecutable ? 0 : rangeCount;
        if (slot >= RANGES) break;
        rangeStart[slot] = info->dlpi_addr + segment->p_vaddr;
        rangeEnd[slot] = rangeStart[slot] + segment->p_memsz;
        if (!isExecutable) rangeCount++;
    }
    return 0;
}

static int rangeOf(uintptr_t address) {
    for (int i = 0; i < rangeCount; i++) {
        if (address >= rangeStart[i] && address < rangeEnd[i]) return i;
    }
    return -1;
}

static void count(void) {
    if (busy) return;
    busy = 1;
    __atomic_fetch_add(&allocations, 1, __ATOMIC_RELAXED);
    void* stack[64];
    int depth = backtrace(stack, 64);
    for (int i = 0; i < depth; i++) {
        int range = rangeOf((uintptr_t)stack[i]);
        if (range > 0) continue;  // still inside a runtime or the probe
        if (range == 0) {
            __atomic_fetch_add(&ownAllocations, 1, __ATOMIC_RELAXED);
            if (traceFrom >= 0 && frames >= traceFrom) {
                dprintf(2, "own allocation in frame %lld:\n", frames);
                backtrace_symbols_fd(stack, depth, 2);
            }
        }
        break;
    }
    busy = 0;
}

static void* counted(void* block) {
    if (block != NULL) {
        __atomic_fetch_add(&heapBytes, (long long)malloc_usable_size(block), __ATOMIC_RELAXED);
    }
    return block;
}

static void released(void* block) {
    if (block != NULL) {
        __atomic_fetch_sub(&heapBytes, (long long)malloc_usable_size(block), __ATOMIC_RELAXED);
    }
}

void* malloc(size_t size) {
    count();
    return counted(__libc_malloc(size));
}

void* calloc(size_t n, size_t size) {
    count();
    return counted(__libc_calloc(n, size));
}

void* realloc(void* block, size_t size) {
    count();
    const size_t before = block != NULL ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed realloc keeps the old block; a realloc to size 0 frees it.
    if (moved != NULL || size == 0) {
        __atomic_fetch_sub(&heapBytes, (long long)before, __ATOMIC_RELAXED);
        counted(moved);
    }
    return moved;
}

void* memalign(size_t alignment, size_t size) {
    count();
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    count();
    void* block = counted(__libc_memalign(alignment, size));
    if (block == NULL) return 12;  // ENOMEM
    *out = block;
    return 0;
}

void free(void* block) {
    released(block);
    __libc_free(block);
}

#endif

static void writeStatus(void) {
    if (statusFd < 0) return;
    char line[128];
#ifdef COUNT_ALLOCATIONS
    int n = snprintf(line, sizeof line, "%20lld %20lld %20lld %20lld\n", frames,
                     __atomic_load_n(&allocations, __ATOMIC_RELAXED),
                     __atomic_load_n(&ownAllocations, __ATOMIC_RELAXED),
                     __atomic_load_n(&heapBytes, __ATOMIC_RELAXED));
#else
    int n = snprintf(line, sizeof line, "%20lld %20d %20d %20d\n", frames, 0, 0, 0);
#endif
    if (pwrite(statusFd, line, (size_t)n, 0) != n) statusFd = -1;
}

__attribute__((constructor)) static void startProbe(void) {
#ifdef COUNT_ALLOCATIONS
    busy = 1;
    int seen = 0;
    dl_iterate_phdr(addRange, &seen);
    // The first backtrace loads the unwinder; let that happen before anything is counted.
    void* stack[4];
    backtrace(stack, 4);
    const char* trace = getenv("ULVARO_PROBE_TRACE");
    if (trace != NULL) traceFrom = atoll(trace);
#endif
    const char* path = getenv("ULVARO_PROBE");
    if (path != NULL) statusFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    writeStatus();
#ifdef COUNT_ALLOCATIONS
    busy = 0;
#endif
}

void glutSwapBuffers(void) {
    static void (*realSwap)(void);
    if (realSwap == NULL) realSwap = (void (*)(void))dlsym(RTLD_NEXT, "glutSwapBuffers");
    realSwap();
    frames++;
    writeStatus();
}
