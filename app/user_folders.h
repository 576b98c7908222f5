// The per-user folders of file mode, after the XDG base directory convention: imports are
// cached under $XDG_CACHE_HOME (~/.cache), the settings live under $XDG_CONFIG_HOME
// (~/.config), each in its own "ulvaro/".
#pragma once

#include <cstddef>

// xdgValue + "/ulvaro/" when it is an absolute path (the convention ignores a relative one),
// else home + homeFallback + "/ulvaro/", into out. False when neither gives a folder or the
// path does not fit in cap.
bool userFolder(const char* xdgValue, const char* home, const char* homeFallback, char* out,
                size_t cap);

// Makes path, a folder, and every missing folder above it, each private to the user as the
// convention asks. False, with errno set, when one cannot be made.
bool makeFolders(const char* path);
