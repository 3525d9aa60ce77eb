#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Converts a workbook with a private headless LibreOffice, as a user's office
// would, and gives the path of the result (empty when none was written).
std::string convertWithLibreOffice(const std::string& input, const std::string& format,
                                   const std::filesystem::path& outdir);

// Cell values of an .xls as an independent reader (xlrd) sees them, keyed by
// "Sheet!A1"; numbers in their shortest decimal text.
std::map<std::string, std::string> readXlsCells(const std::string& xls, const std::vector<std::string>& cells);

}  // namespace testsupport
