#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "office/StandIn.h"
#include "office/UnoOffice.h"

namespace vetrano::office {

// The stand-in's module cannot serve this run: it is in none of the places
// looked at, or it or the LibreOffice libraries it needs cannot be loaded.
// what() is the technical description.
class StandInModuleError : public std::runtime_error {
public:
    enum class Kind { NotFound, NotLoadable };
    StandInModuleError(Kind kind, const std::string& module, const std::string& reason);

    Kind kind() const { return kind_; }
    // The same, short and in Croatian, for the user.
    std::string causeForUser() const;

private:
    Kind kind_;
    std::string module_;
};

// Where the stand-in comes from: the program itself when it links the
// stand-in in, otherwise the first of `places` (module files) that exists.
// The module is loaded once, at the first make() or failure(), and stays
// loaded: UNO cannot be torn down safely.
class StandInModule {
public:
    explicit StandInModule(std::vector<std::string> places);
    StandInModule(const StandInModule&) = delete;
    StandInModule& operator=(const StandInModule&) = delete;

    // Beside the running program, then in ../lib/vetrano/ from its folder, as
    // installed.
    static StandInModule& ofThisProgram();

    // Throws StandInModuleError when the module cannot serve.
    std::unique_ptr<StandIn> make(const UnoOfficeOptions& options);

    // Why the module cannot serve; none when it can.
    std::optional<StandInModuleError> failure();

    const std::vector<std::string>& places() const { return places_; }

private:
    StandInFactory load();

    std::vector<std::string> places_;
    std::mutex loading_;
    bool tried_ = false;
    StandInFactory factory_ = nullptr;
    std::optional<StandInModuleError> failure_;
};

// The run's stand-in from `module`; when the module cannot serve, one whose
// every obtain() fails with the reason, so that the office layer reports it as
// it reports a LibreOffice that cannot start.
std::unique_ptr<StandIn> makeStandIn(UnoOfficeOptions options = {},
                                     StandInModule& module = StandInModule::ofThisProgram());

// Why the stand-in cannot run here, in Croatian: LibreOffice's `program` is
// not there, or `module` cannot serve. None when it can. Starts nothing.
std::optional<std::string> standInUnavailable(const std::string& program, StandInModule& module);

}  // namespace vetrano::office
