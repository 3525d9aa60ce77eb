#pragma once

#include "office/OfficeApplication.h"

namespace vetrano::office {

struct UnoOfficeOptions;

// The LibreOffice stand-in as the rest of the converter sees it. Its
// implementation links LibreOffice's own libraries, so the converter gets it
// from a module loaded when the office path is first needed: a machine
// without LibreOffice still runs the converter.
class StandIn : public OfficeApplication {
public:
    // Starts the instance in the background; obtain() then waits for that
    // start instead of making its own.
    virtual void startSoon() = 0;

    // Ends the instance and removes its profile now. Safe to call again.
    virtual void shutdown() = 0;

    // False once the instance has failed, hung, ended or been killed from
    // outside: it will not serve another call. True before its start.
    virtual bool healthy() const = 0;
};

// The module's one entry point: a new stand-in owned by the caller, with the
// default options when `options` is null. The program that links the stand-in
// in (the tests) exports the same name, and the module is not loaded then.
#define VETRANO_STAND_IN_FACTORY "vetrano_uno_stand_in"
using StandInFactory = StandIn* (*)(const UnoOfficeOptions* options);

}  // namespace vetrano::office
