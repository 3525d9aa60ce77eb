#pragma once

#include <string>

#include "office/BlankFormCache.h"
#include "office/LibreOfficeRunner.h"
#include "office/OfficeApplication.h"

namespace vetrano::office {

// The office application of a run whose blank form is the same for every
// form: its conversion to .xlsx is taken from the cache when there is an
// entry, and made by the application, then kept, when there is none. Every
// other call goes to the application as it is, failures included.
class BlankFormOffice : public OfficeApplication {
public:
    // An empty `blankForm` leaves every conversion to the application.
    BlankFormOffice(OfficeApplication& inner, BlankFormCache& cache, const std::string& blankForm);
    std::unique_ptr<OfficeAutomation> obtain() override;

private:
    OfficeApplication& inner_;
    BlankFormCache& cache_;
    std::string blankForm_;
};

// The same for LibreOffice's command line.
class BlankFormLibreOffice : public LibreOfficeRunner {
public:
    BlankFormLibreOffice(LibreOfficeRunner& inner, BlankFormCache& cache, const std::string& blankForm);
    void convert(const std::string& input, FileFormat to,
                 const std::optional<std::string>& outputFolder = std::nullopt) override;

private:
    LibreOfficeRunner& inner_;
    BlankFormCache& cache_;
    std::string blankForm_;
};

// One path in the form the office calls compare them: absolute, with links
// and dots resolved as far as the path exists.
std::string samePathKey(const std::string& path);

}  // namespace vetrano::office
