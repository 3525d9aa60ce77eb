#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Output.h"
#include "office/LibreOfficeRunner.h"
#include "office/OfficeApplication.h"
#include "office/OfficeInstances.h"

namespace vetrano::office {

// The office programs of one converter run as the modes see them: the run's
// office application and LibreOffice's command line, chosen for the platform
// in its own source file. Where LibreOffice does the work, the blank form's
// working copy is served from the per-user cache; Excel (Windows) is used as
// it is.
class RunOffices : private OfficeInstances {
public:
    // `blankForm` is the run's -default form, empty when it has none; `out`
    // takes the line about a cache entry that had to be made again.
    // Nothing is started or loaded until the office path is first asked for.
    RunOffices(const std::string& blankForm, Output& out);
    ~RunOffices();

    // Why no office application can run on this machine, short and in
    // Croatian; none when one can. Starts nothing.
    std::optional<std::string> unavailable();

    // Starts the office application now, in the background, so that its
    // start overlaps the checks of the run; the first conversion then finds it
    // ready or waits for it.
    void startSoon();

    OfficeApplication& office();
    LibreOfficeRunner& libreOffice();

    // The instances of a folder job's workers, or none where Excel converts.
    OfficeInstances* instances();

private:
    void prepare(std::size_t workers) override;
    std::unique_ptr<InstanceOffices> another() override;
    // What the platform's office path is made of: Excel on Windows; the
    // LibreOffice stand-in, its instances and the blank-form cache elsewhere.
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace vetrano::office
