#include "cli/Dispatcher.h"

#include <algorithm>
#include <set>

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

std::string flagList(const ModeEntry& entry) {
    std::string names;
    for (const Flag& flag : entry.flags) {
        if (!names.empty()) names += ", ";
        names += flag.name;
    }
    return names;
}

const Flag* findFlag(const ModeEntry& entry, const std::string& token) {
    const auto it =
        std::find_if(entry.flags.begin(), entry.flags.end(), [&](const Flag& flag) { return flag.name == token; });
    return it == entry.flags.end() ? nullptr : &*it;
}

// A value that begins with "-" is taken for a flag whose own value went
// missing: "-in -o x" must not read "-o" as the input. A file whose name
// begins with "-" is given as ./-name.
bool looksLikeFlag(const std::string& token) { return !token.empty() && token[0] == '-'; }

// The error lines of a command line against a mode's flags; none when it is in order.
std::vector<std::string> commandLineErrors(const ModeEntry& entry, const CommandLine& args) {
    std::vector<std::string> errors;
    const std::vector<std::string>& tokens = args.tokens();
    std::set<std::string> seen;
    const std::string accepted = "; način rada " + entry.name + " prima zastavice: " + flagList(entry);
    for (std::size_t i = 1; i < tokens.size();) {
        const std::string& token = tokens[i];
        const Flag* flag = findFlag(entry, token);
        const bool isMode = token == "-mode";
        if (!flag && !isMode) {
            if (looksLikeFlag(token)) {
                errors.push_back("Nepoznata zastavica " + token + accepted);
                // The token after it is taken for its value, not told again as a stray one.
                i += i + 1 < tokens.size() && !looksLikeFlag(tokens[i + 1]) ? 2 : 1;
            } else {
                errors.push_back("Vrijednost " + token + " ne pripada nijednoj zastavici" + accepted);
                ++i;
            }
            continue;
        }
        if (!seen.insert(token).second) errors.push_back("Zastavica " + token + " je zadana više puta");
        if (flag && flag->kind == FlagKind::Switch) {
            ++i;
            continue;
        }
        if (i + 1 >= tokens.size()) {
            errors.push_back("Zastavica " + token + " nema vrijednost");
            ++i;
            continue;
        }
        // The mode's name was checked against the table already.
        if (!isMode && looksLikeFlag(tokens[i + 1])) {
            errors.push_back("Zastavica " + token + " nema vrijednost: iza nje je " + tokens[i + 1]);
            ++i;
            continue;
        }
        i += 2;
    }
    return errors;
}
}  // namespace

const ModeEntry* selectMode(const std::vector<ModeEntry>& table, const CommandLine& args, Output& out) {
    if (!args.has("-mode")) {
        out.err("Obavezan je odabir nacina rada pomocu zastavice -mode");
        return nullptr;
    }
    const auto name = args.value("-mode");
    const ModeEntry* entry = nullptr;
    for (const ModeEntry& candidate : table) {
        if (name && candidate.name == *name) entry = &candidate;
    }
    if (!entry) {
        out.err(unknownModeMessage(table));
        return nullptr;
    }
    const std::vector<std::string> errors = commandLineErrors(*entry, args);
    for (const std::string& error : errors) out.err(error);
    return errors.empty() ? entry : nullptr;
}

void runSelected(const ModeEntry& entry, ModeContext& context, const std::function<bool()>& prepare) {
    if (prepare && !prepare()) return;
    entry.create(entry.profile)->start(context);
}

void dispatch(const std::vector<ModeEntry>& table, ModeContext& context, const std::function<bool()>& prepare) {
    if (const ModeEntry* entry = selectMode(table, context.args, context.out)) runSelected(*entry, context, prepare);
}

}  // namespace vetrano
