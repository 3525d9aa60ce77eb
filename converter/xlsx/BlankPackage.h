#pragma once

#include <string>
#include <vector>

#include "xlsx/Package.h"

namespace xlsx::detail {

// The parts of a minimal workbook: empty sheets of these names, in this
// order, and a styles part with one plain cell format.
Package blankPackage(const std::vector<std::string>& sheetNames);

}  // namespace xlsx::detail
