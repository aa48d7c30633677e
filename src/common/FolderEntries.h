#pragma once

// A folder's entries read with the system's calls alone. The standard library's folder walk ends
// the program when memory runs out inside it (its throwing form too); this asks for no memory but
// what opendir asked of the system, so the code that must not fail when memory is short (emptying,
// copying and listing the working folder's blocks) reads folders through it.

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace folder_entries {

// Hands `visit(at, name, status, stated)` each entry of the open folder `dir` but "." and "..":
// `at` is the folder's descriptor for the calls that take one, `stated` whether its status could
// be read (a link's own, not what it points to: a link is a link) into `status`, with errno
// telling why not. `visit` returns false to stop. False when reading the folder failed, true when
// it was read to its end or `visit` stopped.
template <class Visit> bool ForEach(DIR* dir, Visit&& visit)
{
    const int at = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            return errno == 0;
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status {};
        const bool stated = ::fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (!visit(at, name, status, stated))
            return true;
    }
}

} // namespace folder_entries
