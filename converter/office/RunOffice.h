#pragma once

#include <memory>

#include "office/OfficeApplication.h"

namespace vetrano::office {

// The office application of one converter run, owned by main: Microsoft Excel
// on Windows, the LibreOffice stand-in elsewhere. Nothing starts before the
// first obtain().
std::unique_ptr<OfficeApplication> makeRunOffice();

}  // namespace vetrano::office
