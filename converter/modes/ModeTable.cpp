#include "modes/ModeTable.h"

#include "modes/PopuniCijeliGFI.h"
#include "modes/PretvorbaGFI.h"
#include "modes/PretvorbaGFIMultiple.h"
#include "modes/PretvorbaNP.h"
#include "modes/PretvorbaNPMultiple.h"
#include "modes/Test.h"

namespace vetrano {

namespace {
template <typename M>
ModeEntry mode(const char* name, bool named, office::BridgeProfile (*profile)()) {
    return ModeEntry{name, named, profile(),
                     [](const office::BridgeProfile& row) { return std::make_unique<M>(row); }};
}
}  // namespace

std::vector<ModeEntry> modeTable() {
    using office::BridgeProfile;
    return {
        mode<PopuniCijeliGFI>("popuni", true, &BridgeProfile::popuniCijeliGFI),
        mode<PopuniCijeliGFIUzPrethodno>("popuniUzPrethodno", true, &BridgeProfile::popuniCijeliGFIUzPrethodno),
        mode<PretvorbaGFI>("pretvoriGFI", true, &BridgeProfile::pretvorbaGFI),
        mode<PretvorbaGFIMultiple>("pretvoriGFIMultiple", true, &BridgeProfile::pretvorbaGFIMultiple),
        mode<PretvorbaNP>("pretvoriNP", true, &BridgeProfile::pretvorbaNP),
        mode<PretvorbaNPMultiple>("pretvoriNPMultiple", true, &BridgeProfile::pretvorbaNPMultiple),
        // Accepted, though the message of an unknown mode has never named it.
        mode<Test>("test", false, &BridgeProfile::test),
    };
}

}  // namespace vetrano
