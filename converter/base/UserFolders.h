#pragma once

#include <string>

namespace vetrano::base {

// The per-user cache folder of the converter: $XDG_CACHE_HOME/vetrano, or
// ~/.cache/vetrano; on Windows %LOCALAPPDATA%\vetrano\cache. Empty when none
// can be told.
std::string userCacheFolder();

}  // namespace vetrano::base
