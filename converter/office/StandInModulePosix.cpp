#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "base/FileSystem.h"
#include "office/StandInModule.h"

namespace fs = std::filesystem;

namespace vetrano::office {

StandInModuleError::StandInModuleError(Kind kind, const std::string& module, const std::string& reason)
    : std::runtime_error(reason), kind_(kind), module_(module) {}

// Names only the module's file, not its folder; the full path is in what().
std::string StandInModuleError::causeForUser() const {
    const std::string name = base::fromPath(base::toPath(module_).filename());
    if (kind_ == Kind::NotFound) return "nedostaje modul pretvarača za LibreOffice (" + name + ")";
    return "modul pretvarača za LibreOffice (" + name + ") ne može se učitati: LibreOffice nije potpun";
}

StandInModule::StandInModule(std::vector<std::string> places) : places_(std::move(places)) {}

StandInModule& StandInModule::ofThisProgram() {
    static StandInModule module([] {
        std::error_code ec;
        const fs::path program = fs::read_symlink("/proc/self/exe", ec);
        if (ec) return std::vector<std::string>{};
        const fs::path folder = program.parent_path();
        // For /opt/v/bin/app these are the folders /opt/v/bin and /opt/v/lib/vetrano.
        return std::vector<std::string>{base::fromPath(folder / VETRANO_STAND_IN_MODULE),
                                        base::fromPath(folder.parent_path() / "lib" / "vetrano" / VETRANO_STAND_IN_MODULE)};
    }());
    return module;
}

StandInFactory StandInModule::load() {
    std::lock_guard lock(loading_);
    if (tried_) return factory_;
    // Set before the search, so that a failure is remembered too and the search is not repeated.
    tried_ = true;
    if (void* linkedIn = ::dlsym(RTLD_DEFAULT, VETRANO_STAND_IN_FACTORY))
        return factory_ = reinterpret_cast<StandInFactory>(linkedIn);
    for (const std::string& place : places_) {
        std::error_code ec;
        // Only a place without a file is passed over. A file that is there but does not load ends
        // the search, and later places are not tried.
        if (!fs::is_regular_file(base::toPath(place), ec)) continue;
        // Every symbol now: a module that does not fit this program fails
        // here, as a reason, instead of at its first call. Global, as
        // LibreOffice's libraries were when the program linked them.
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            // dlerror() may return null, which must not be added to a string.
            const char* reason = ::dlerror();
            failure_.emplace(StandInModuleError::Kind::NotLoadable, place,
                             "the LibreOffice module " + place + " cannot be loaded: " + (reason ? reason : "unknown reason"));
            return nullptr;
        }
        if (void* entry = ::dlsym(handle, VETRANO_STAND_IN_FACTORY))
            return factory_ = reinterpret_cast<StandInFactory>(entry);
        failure_.emplace(StandInModuleError::Kind::NotLoadable, place,
                         "the LibreOffice module " + place + " has no " VETRANO_STAND_IN_FACTORY);
        return nullptr;
    }
    std::string looked;
    for (const std::string& place : places_) looked += (looked.empty() ? "" : ", ") + place;
    // With no places the bare module name is given, so that causeForUser() still has a file to
    // name.
    failure_.emplace(StandInModuleError::Kind::NotFound, places_.empty() ? VETRANO_STAND_IN_MODULE : places_.front(),
                     "the LibreOffice module is not there (looked for " + (looked.empty() ? "nothing" : looked) + ")");
    return nullptr;
}

std::unique_ptr<StandIn> StandInModule::make(const UnoOfficeOptions& options) {
    const StandInFactory factory = load();
    // Each path on which load() returns null has filled failure_ first, so there is a value to
    // throw.
    if (!factory) throw *failure_;
    return std::unique_ptr<StandIn>(factory(&options));
}

std::optional<StandInModuleError> StandInModule::failure() {
    // Must come before the lock: load() takes the same mutex, which is not recursive.
    load();
    std::lock_guard lock(loading_);
    return failure_;
}

namespace {

// What the office layer gets when the module cannot serve: a LibreOffice that
// never starts. Nothing here is ever started or has to be ended.
class AbsentStandIn : public StandIn {
public:
    explicit AbsentStandIn(std::string reason) : reason_(std::move(reason)) {}
    std::unique_ptr<OfficeAutomation> obtain() override { throw OfficeError(Operation::Obtain, {}, reason_); }
    void startSoon() override {}
    void shutdown() override {}
    bool healthy() const override { return false; }

private:
    std::string reason_;
};

}  // namespace

std::unique_ptr<StandIn> makeStandIn(UnoOfficeOptions options, StandInModule& module) {
    try {
        return module.make(options);
    } catch (const StandInModuleError& e) {
        return std::make_unique<AbsentStandIn>(e.what());
    }
}

std::optional<std::string> standInUnavailable(const std::string& program, StandInModule& module) {
    std::error_code ec;
    // Asked first, so that a machine without LibreOffice is told that and not that a module fails
    // to load. A path that cannot be checked counts as missing.
    if (!fs::exists(base::toPath(program), ec)) return "LibreOffice nije instaliran (nema programa " + program + ")";
    if (const auto failure = module.failure()) return failure->causeForUser();
    return std::nullopt;
}

}  // namespace vetrano::office
