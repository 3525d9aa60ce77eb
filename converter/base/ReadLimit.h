#pragma once

#include <cstdint>

namespace vetrano {

// The most the converter reads of any one file: forms are a few hundred
// kilobytes and exports a few, so a larger file is no form or export, and a
// device that never ends (/dev/zero) cannot keep a run reading forever.
inline constexpr std::uintmax_t kMaxReadBytes = 64u * 1024u * 1024u;

}  // namespace vetrano
