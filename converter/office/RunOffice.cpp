/*
 * The choice falls at compile time, so a build includes the header of only one office application.
 */
#include "office/RunOffice.h"

#ifdef _WIN32
#include "office/ExcelApplication.h"
#else
#include "office/UnoOffice.h"
#endif

namespace vetrano::office {

std::unique_ptr<OfficeApplication> makeRunOffice() {
#ifdef _WIN32
    return std::make_unique<ExcelApplication>();
#else
    return std::make_unique<UnoOffice>();
#endif
}

}  // namespace vetrano::office
