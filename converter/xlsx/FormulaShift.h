#pragma once

#include <string>
#include <string_view>

namespace xlsx::detail {

// The formula text as it reads in a cell rowOffset rows and columnOffset
// columns away: relative references move, absolute ones ($A$1) stay, and a
// reference pushed off the worksheet becomes #REF!. Strings, sheet names and
// function names are left alone.
std::string shiftFormula(std::string_view formula, int rowOffset, int columnOffset);

}  // namespace xlsx::detail
