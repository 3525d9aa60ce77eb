#include "base/WorkingNames.h"

#include <filesystem>
#include <stdexcept>
#include <set>

namespace vetrano::base {

const char* const kReadBackFolder = ".vetrano-provjera";

namespace {

constexpr const char* kWorker = ".vetrano_instanca.";
constexpr const char* kBridge = ".vetrano_convert.";
constexpr const char* kSave = ".vetrano_spremanje.";
constexpr const char* kEngine = ".vetrano_obrazac.";

// `text` is one or more groups of digits, each group followed by a dot, then
// `ending`.
bool numberedThen(const std::string& text, const std::string& ending) {
    if (text.size() <= ending.size() || text.compare(text.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    const std::string numbers = text.substr(0, text.size() - ending.size());
    bool digitBefore = false;
    for (char c : numbers) {
        if (c >= '0' && c <= '9') {
            digitBefore = true;
        } else if (c == '.' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return !numbers.empty() && numbers.back() == '.';
}

bool after(const std::string& name, const std::string& prefix, std::string& rest) {
    if (name.rfind(prefix, 0) != 0) return false;
    rest = name.substr(prefix.size());
    return true;
}

}  // namespace

std::string workerFolderName(std::size_t number) { return kWorker + std::to_string(number) + ".d"; }

std::string bridgeFolderName(std::size_t number) { return kBridge + std::to_string(number) + ".d"; }

std::string saveFolderName(long process, std::size_t number) {
    return kSave + std::to_string(process) + "." + std::to_string(number) + ".d";
}

std::optional<long> saveFolderProcess(const std::string& name) {
    std::string rest;
    if (!after(name, kSave, rest) || !numberedThen(rest, "d")) return std::nullopt;
    try {
        return std::stol(rest.substr(0, rest.find('.')));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string engineFolderName(long process, std::size_t number) {
    return kEngine + std::to_string(process) + "." + std::to_string(number) + ".d";
}

std::string writeProbeName(long process) { return kBridge + std::to_string(process) + ".probe"; }

bool isLeftoverName(const std::string& name, const std::set<std::string>& fixedWorkingNames) {
    if (name == kReadBackFolder || fixedWorkingNames.count(name)) return true;
    const std::string lockPrefix = ".~lock.";
    if (name.size() > lockPrefix.size() + 1 && name.rfind(lockPrefix, 0) == 0 && name.back() == '#')
        return fixedWorkingNames.count(name.substr(lockPrefix.size(), name.size() - lockPrefix.size() - 1)) > 0;
    std::string rest;
    if (after(name, kWorker, rest) || after(name, kSave, rest) || after(name, kEngine, rest))
        return numberedThen(rest, "d");
    if (after(name, kBridge, rest)) return numberedThen(rest, "d") || numberedThen(rest, "probe");
    return false;
}

}  // namespace vetrano::base
