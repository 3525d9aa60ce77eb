#pragma once

#include <string>

#include "xls/formula/Formula.h"

namespace xls::formula {

// The formula as text without its leading "=", written the way LibreOffice
// writes it into the .xlsx working copy, so that the text reads the same
// whichever path produced it: C8, $C$8, Bilanca!C5, 'R D G'!C5, SUM(C8:C10),
// operators without spaces, TRUE() for a boolean constant.
std::string render(const Node& node, const Workbook& workbook);

// A number the way a formula shows it: 70000, 2.5, 0.00001, 1E+020.
std::string renderNumber(double value);

// A sheet name in a reference, quoted when it is not a plain word.
std::string renderSheetName(const std::string& name);

std::string renderCorner(const Corner& corner);

}  // namespace xls::formula
