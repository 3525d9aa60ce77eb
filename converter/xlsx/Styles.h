#pragma once

#include <pugixml.hpp>

#include <map>
#include <string>
#include <vector>

#include "xlsx/Errors.h"

namespace xlsx::detail {

// The cell formats of a workbook's styles part, as far as dates need them:
// which formats show a number as a date, and a date-showing twin of a format.
struct Styles {
    pugi::xml_document* doc = nullptr;
    std::vector<int> xfFormat;  // number format id of each cellXfs entry
    std::map<int, std::string> customFormats;
    std::map<int, bool> dateByXf;
    std::map<int, int> dateVariantOfXf;

    void load(pugi::xml_document* stylesDocument);
    bool isDate(int xf);
    // The cell format that looks like `style` but shows a date, added to the
    // styles part the first time it is asked for. Throws FormatError at `where`
    // when the workbook has no styles to add it to.
    int dateVariantOf(int style, const Location& where);
};

}  // namespace xlsx::detail
