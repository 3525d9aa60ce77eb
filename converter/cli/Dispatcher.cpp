#include "cli/Dispatcher.h"

namespace vetrano {

namespace {
std::string unknownModeMessage(const std::vector<ModeEntry>& table) {
    std::string names;
    for (const ModeEntry& entry : table) {
        if (!entry.named) continue;
        if (!names.empty()) names += ", ";
        names += entry.name;
    }
    return "Nije odabran dobar nacin rada, moguci su [" + names + "]";
}
}  // namespace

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
        context.out.err(unknownModeMessage(table));
        return;
    }
    if (!entry->create) {
        context.out.err("Nacin rada " + entry->name + " nije ugraden u ovu verziju programa");
        return;
    }
    if (prepare && !prepare()) return;
    entry->create(entry->profile)->start(context);
}

}  // namespace vetrano
