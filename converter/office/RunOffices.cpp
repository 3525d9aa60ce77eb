#include "office/RunOffices.h"

#include "office/LibreOfficeProfile.h"
#include "office/RunOffice.h"

#ifndef _WIN32
#include "office/UnoOffice.h"
#endif

namespace vetrano::office {

namespace {
std::string cacheFolder() {
#ifdef _WIN32
    return {};
#else
    return userCacheFolder();
#endif
}
}  // namespace

RunOffices::RunOffices(const std::string& blankForm)
    : office_(makeRunOffice()),
      cache_(cacheFolder(), libreOfficeVersion(commandLine_.options().program)),
      cachedOffice_(std::make_unique<BlankFormOffice>(*office_, cache_, blankForm)),
      cachedRunner_(std::make_unique<BlankFormLibreOffice>(commandLine_, cache_, blankForm)) {}

RunOffices::~RunOffices() = default;

void RunOffices::startSoon() {
#ifndef _WIN32
    if (auto* uno = dynamic_cast<UnoOffice*>(office_.get())) uno->startSoon();
#endif
}

}  // namespace vetrano::office
