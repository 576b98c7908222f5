// The per-user folders of file mode, after the XDG base directory convention: imports are
// cached under $XDG_CACHE_HOME (~/.cache), the settings live under $XDG_CONFIG_HOME
// (~/.config), each in its own "ulvaro/", made private to the user. What is found in the cache
// is used only when nobody but the user can have written it.
#pragma once

#include <cstddef>

// The variables that name one kind of folder: the XDG one and HOME's subfolder in its stead.
struct FolderVariables {
    const char* xdgName;  // "XDG_CACHE_HOME"
    const char* xdgValue;
    const char* home;          // HOME's value
    const char* homeFallback;  // "/.cache"
};

// xdgValue + "/ulvaro/" when it is an absolute path (the convention ignores a relative one),
// else home + homeFallback + "/ulvaro/", into out. False when neither gives a folder that fits
// in cap; problem then holds the sentence that names the variable at fault and what to do.
bool userFolder(const FolderVariables& variables, char* out, size_t cap, char* problem,
                size_t problemCap);

// Makes path, a folder, and every missing folder above it, each private to the user as the
// convention asks; the outermost one it made goes into firstMade (empty when it made none),
// when given. False, with errno set, when one cannot be made.
bool makeFolders(const char* path, char* firstMade = nullptr, size_t cap = 0);

// Why the folder at path cannot hold what this user alone wrote, as a phrase, or nullptr: it
// must be a folder (a link to one is followed) owned by this user and writable by no one else,
// in a folder that others cannot write either, or only with the sticky bit that keeps them from
// renaming what is not theirs.
const char* privateFolderProblem(const char* path);

// Why the tree at path (a cache entry) cannot be taken as this user's own, as a sentence naming
// the file at fault written into problem, or nullptr: the folder and everything in it at any
// depth must be folders or regular files (no link, FIFO, device or socket), owned by this user
// and writable by no one else.
const char* privateTreeProblem(const char* path, char* problem, size_t cap);
