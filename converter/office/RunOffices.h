#pragma once

#include <memory>
#include <string>

#include "office/BlankFormCache.h"
#include "office/BlankFormOffice.h"
#include "office/LibreOfficeRunner.h"
#include "office/OfficeApplication.h"

namespace vetrano::office {

// The office programs of one converter run as the modes see them: the run's
// office application and LibreOffice's command line, with the blank form's
// working copy served from the per-user cache where LibreOffice does the
// work. Excel (Windows) is used as it is.
class RunOffices {
public:
    // `blankForm` is the run's -default form, empty when it has none.
    explicit RunOffices(const std::string& blankForm);
    ~RunOffices();

    // Starts the office application now, in the background, so that its
    // start overlaps the checks of the run; the first conversion then finds it
    // ready or waits for it.
    void startSoon();

    OfficeApplication& office() { return *cachedOffice_; }
    LibreOfficeRunner& libreOffice() { return *cachedRunner_; }

private:
    std::unique_ptr<OfficeApplication> office_;
    CommandLineLibreOffice commandLine_;
    BlankFormCache cache_;
    std::unique_ptr<BlankFormOffice> cachedOffice_;
    std::unique_ptr<BlankFormLibreOffice> cachedRunner_;
};

}  // namespace vetrano::office
