// The few operating-system services the viewer needs: its own folder, a wait for one key press
// on the console, the wall clock in whole seconds, files opened and created safely, and the way
// the process ends.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>

// Room for a temporary name beside any path the system takes.
constexpr size_t PATH_MAX_BESIDE = PATH_MAX + 64;

// Called first thing in main. Opens /dev/null on any of descriptors 0, 1 and 2 that is closed,
// so no file or connection the viewer opens later lands on a standard stream, and ignores
// SIGPIPE, so a console whose reader went away costs only the lost text.
void secureStandardStreams();

// Writes the real path of the running executable, every link resolved, into out. False when
// the system does not tell it (no /proc) or it does not fit.
bool findExePath(char* out, size_t cap);

// Writes the executable's folder, with its trailing "/", into out. False when the path of the
// executable cannot be found or does not fit.
bool findExeDir(char* out, size_t cap);

// Why the file at path must not be loaded or run as a part of this program, as a phrase ("is
// writable by other users"), or nullptr when it may: it must be a regular file, and it and its
// folder must be owned by root or by this user and writable by no one else, so that nobody but
// those two can have put it there. A link is judged by the file it leads to.
const char* ownCodeProblem(const char* path);

// Waits for one key press without Enter and consumes it, so each wait takes its own key. The
// console is read as a terminal only when standard input is one and this process is in its
// foreground group; a terminal owned by another group (a background job, another session)
// ends the wait at once. Any other standard input ends it with one byte read, at end of file
// or on an error, so the wait never hangs without a user. SIGINT, SIGTERM and SIGHUP during
// the wait put the terminal back as it was before they end the process.
void waitForKey();

// The wall clock in whole seconds.
long wholeSeconds();

// Opens path for reading (mode "r" or "rb") without blocking on it and only when it is a
// regular file; /dev/null and /dev/zero also open, as an empty file and an endless run of zero
// bytes. Anything else (missing, a FIFO, a directory, another device, a socket) gives nullptr,
// as a file that cannot be opened does.
FILE* openRegularFile(const char* path, const char* mode);

// Creates a new, empty file beside path, exclusively and without following a link, and writes
// its name into tempPath; returns its descriptor, or -1. The caller fills it and renames it
// over path (or removes it), so a link planted at either name is replaced, never written
// through, and no reader ever sees a partial file under the final name.
int createFileBeside(const char* path, char* tempPath, size_t cap);

// Writes size bytes to a new file made by createFileBeside and renames it over path. False,
// with errno set, when any step fails; nothing is left behind then.
bool replaceFile(const char* path, const void* data, size_t size);

// replaceFile for a file written piece by piece: opened with openFileBeside, filled with
// writeFileBeside, put in place with finishFileBeside. The first failure sticks (error holds
// its errno), the later writes do nothing, and the finish then removes the partial file.
struct FileBeside {
    int fd;
    int error;  // 0 while every step has worked
    char tempPath[PATH_MAX_BESIDE];
};
bool openFileBeside(const char* path, FileBeside* file);
void writeFileBeside(FileBeside* file, const void* data, size_t size);
// Renames the file over path once every write worked; false, with errno set, otherwise.
bool finishFileBeside(FileBeside* file, const char* path);

// The first number past after, up to last, at which folder + stem + the number (four digits or
// more) + each of the extensions names nothing, not even a dangling link. Writes that name
// without an extension into path. False, with errno set, when every number is taken or the
// names do not fit in cap. Looked for from after on, so a session's many files cost one look
// each, not a count from 1 every time.
bool nextFreeNumber(const char* folder, const char* stem, const char* const* extensions,
                    int extensionCount, int after, int last, char* path, size_t cap, int* number);

// Removes the folder at path and everything in it, down to a few levels of folders, without
// following a link. Made of system calls alone (no allocation, no stdio), so that a signal
// handler may call it. False when anything is left.
bool removeFolderTree(const char* path);

// Ends the process with the given status after flushing the console streams. On a thread
// marked with markJoinedThread it ends only that thread, by throwing ThreadEnd for the thread's
// own function to catch, and the main thread ends the process once it has joined it.
[[noreturn]] void endProcess(int status);

// The end a joined thread asked for.
struct ThreadEnd {
    int status;
};

// Marks the calling thread as one the main thread joins before it ends the process: exit's
// handlers, the window system's and the renderer's among them, must not run on it while the
// main thread is inside them.
void markJoinedThread();
