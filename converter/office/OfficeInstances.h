#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "office/LibreOfficeRunner.h"
#include "office/OfficeApplication.h"

namespace vetrano::office {

// The office programs one worker of a folder job converts its forms through:
// an office application and a LibreOffice command line of its own.
class InstanceOffices {
public:
    virtual ~InstanceOffices() = default;
    virtual OfficeApplication& office() = 0;
    virtual LibreOfficeRunner& libreOffice() = 0;
};

// Where the workers of a folder job get their offices. Only a run whose office
// application is the LibreOffice stand-in has one: Excel converts one form at
// a time.
class OfficeInstances {
public:
    virtual ~OfficeInstances() = default;
    // Starts the instances of `workers` workers now, the run's own one among
    // them, so that their starts overlap what the run does meanwhile.
    virtual void prepare(std::size_t workers) = 0;
    // The offices of one more worker; its instance is already starting. The
    // first worker is given the run's own instance.
    virtual std::unique_ptr<InstanceOffices> another() = 0;
};

// An office application that is made again when it has failed: a worker's
// LibreOffice that hung, crashed or was killed gives way to a fresh one before
// the worker's next form, so that it costs no form but the one it was on. A
// few replacements are allowed; after them the dead one stays and its calls
// fail as they would without replacement.
class ReplacingOffice : public OfficeApplication {
public:
    struct Instance {
        OfficeApplication* office = nullptr;
        std::function<bool()> healthy;
        std::function<void()> end;
    };
    // `first` is the instance to begin with, owned when `owned` holds it and
    // borrowed otherwise; `make` makes a fresh one, owned from then on.
    using Maker = std::function<std::pair<std::unique_ptr<OfficeApplication>, Instance>()>;

    ReplacingOffice(std::unique_ptr<OfficeApplication> owned, Instance first, Maker make, std::size_t replacements);
    std::unique_ptr<OfficeAutomation> obtain() override;

    std::size_t replaced() const { return replaced_; }

private:
    Instance current_;
    std::unique_ptr<OfficeApplication> owned_;
    Maker make_;
    std::size_t left_;
    std::size_t replaced_ = 0;
};

}  // namespace vetrano::office
