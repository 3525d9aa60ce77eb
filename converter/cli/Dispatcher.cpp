#include "cli/Dispatcher.h"

namespace vetrano {

std::vector<ModeEntry> modeTable() {
    return {
        {"popuni", {}},
        {"popuniUzPrethodno", {}},
        {"pretvoriGFI", {}},
        {"pretvoriGFIMultiple", {}},
        {"pretvoriNP", {}},
        {"pretvoriNPMultiple", {}},
        {"test", {}},
    };
}

void dispatch(const std::vector<ModeEntry>& table, ModeContext& context) {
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
    entry->create()->start(context);
}

}  // namespace vetrano
