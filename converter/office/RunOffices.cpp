#include "office/RunOffices.h"

#include "office/RunOffice.h"

#ifndef _WIN32
#include "office/BlankFormCache.h"
#include "office/BlankFormOffice.h"
#include "office/LibreOfficeProfile.h"
#include "office/UnoOffice.h"
#endif

namespace vetrano::office {

#ifdef _WIN32
// Excel's conversions are not cached.
class BlankFormCache {};
#endif

RunOffices::RunOffices(const std::string& blankForm) : office_(makeRunOffice()) {
#ifdef _WIN32
    (void)blankForm;
#else
    cache_ = std::make_unique<BlankFormCache>(userCacheFolder(), libreOfficeVersion(commandLine_.options().program));
    used_ = std::make_unique<BlankFormOffice>(*office_, *cache_, blankForm);
    usedRunner_ = std::make_unique<BlankFormLibreOffice>(commandLine_, *cache_, blankForm);
#endif
}

RunOffices::~RunOffices() = default;

void RunOffices::startSoon() {
#ifndef _WIN32
    if (auto* uno = dynamic_cast<UnoOffice*>(office_.get())) uno->startSoon();
#endif
}

}  // namespace vetrano::office
