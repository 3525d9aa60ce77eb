#include "base/UserFolders.h"

#include <cstdlib>

#include "base/FileSystem.h"

namespace vetrano::base {

std::string userCacheFolder() {
#ifdef _WIN32
    const char* base = std::getenv("LOCALAPPDATA");
    return base && *base ? fromPath(toPath(base) / "vetrano" / "cache") : std::string();
#else
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && toPath(xdg).is_absolute())
        return fromPath(toPath(xdg) / "vetrano");
    if (const char* home = std::getenv("HOME"); home && *home) return fromPath(toPath(home) / ".cache" / "vetrano");
    return {};
#endif
}

}  // namespace vetrano::base
