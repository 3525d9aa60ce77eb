#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xls/core/CompoundFile.h"

namespace xls {

// The compound file again with one stream's bytes replaced. Every other stream
// keeps its sectors and bytes and every directory entry its 128 bytes, except
// the replaced stream's start and size (and the root's, when the mini stream
// has to grow); the FAT, DIFAT and mini FAT describe the new layout. The
// replaced stream takes its old sectors first, then free ones, then new ones at
// the end of the file.
std::string replaceStream(const CompoundFile& file, std::uint32_t entry, std::string_view data);

}  // namespace xls
