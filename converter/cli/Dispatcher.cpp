#include "cli/Dispatcher.h"

#include "modes/PopuniCijeliGFI.h"
#include "modes/PretvorbaGFI.h"
#include "modes/PretvorbaGFIMultiple.h"
#include "modes/PretvorbaNP.h"
#include "modes/PretvorbaNPMultiple.h"
#include "modes/Test.h"

namespace vetrano {

std::vector<ModeEntry> modeTable() {
    return {
        {"popuni", [] { return std::make_unique<PopuniCijeliGFI>(); }},
        {"popuniUzPrethodno", [] { return std::make_unique<PopuniCijeliGFIUzPrethodno>(); }},
        {"pretvoriGFI", [] { return std::make_unique<PretvorbaGFI>(); }},
        {"pretvoriGFIMultiple", [] { return std::make_unique<PretvorbaGFIMultiple>(); }},
        {"pretvoriNP", [] { return std::make_unique<PretvorbaNP>(); }},
        {"pretvoriNPMultiple", [] { return std::make_unique<PretvorbaNPMultiple>(); }},
        {"test", [] { return std::make_unique<Test>(); }},
    };
}

void dispatch(const std::vector<ModeEntry>& table, ModeContext& context, const std::function<bool()>& prepare) {
    if (!context.args.has("-mode")) {
        context.out.err("Obavezan je odabir nacina rada pomocu zastavice -mode");
        return;
    }
    const auto name = context.args.value("-mode");
    const ModeEntry* entry = nullptr;
    for (const ModeEntry& candidate : table) {
        if (name && candidate.name == *name) entry = &candidate;
    }
    if (!entry) {
        context.out.err(
            "Nije odabran dobar nacin rada, moguci su [popuni, popuniUzPrethodno, pretvoriGFI, pretvoriGFIMultiple, "
            "pretvoriNP, pretvoriNPMultiple]");
        return;
    }
    if (!entry->create) {
        context.out.err("Nacin rada " + entry->name + " nije ugraden u ovu verziju programa");
        return;
    }
    if (prepare && !prepare()) return;
    entry->create()->start(context);
}

}  // namespace vetrano
