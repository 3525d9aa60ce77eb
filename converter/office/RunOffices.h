#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Output.h"
#include "office/LibreOfficeRunner.h"
#include "office/OfficeApplication.h"
#include "office/OfficeInstances.h"

namespace vetrano::office {

class BlankFormCache;

// The office programs of one converter run as the modes see them: the run's
// office application and LibreOffice's command line. Where LibreOffice does
// the work, the blank form's working copy is served from the per-user cache;
// Excel (Windows) is used as it is.
class RunOffices : private OfficeInstances {
public:
    // `blankForm` is the run's -default form, empty when it has none; `out`
    // takes the line about a cache entry that had to be made again.
    RunOffices(const std::string& blankForm, Output& out);
    ~RunOffices();

    // Starts the office application now, in the background, so that its
    // start overlaps the checks of the run; the first conversion then finds it
    // ready or waits for it.
    void startSoon();

    OfficeApplication& office() { return used_ ? *used_ : *office_; }
    LibreOfficeRunner& libreOffice() { return usedRunner_ ? *usedRunner_ : commandLine_; }

    // The instances of a folder job's workers, or none where Excel converts.
    OfficeInstances* instances();

private:
    void prepare(std::size_t workers) override;
    std::unique_ptr<InstanceOffices> another() override;
    std::string blankForm_;
    std::mutex handing_;
    bool firstHandedOut_ = false;
    // Instances started ahead by prepare(), for the next workers.
    std::vector<std::pair<std::unique_ptr<OfficeApplication>, ReplacingOffice::Instance>> started_;
    std::unique_ptr<OfficeApplication> office_;
    CommandLineLibreOffice commandLine_;
    std::unique_ptr<BlankFormCache> cache_;
    std::unique_ptr<OfficeApplication> used_;
    std::unique_ptr<LibreOfficeRunner> usedRunner_;
};

}  // namespace vetrano::office
