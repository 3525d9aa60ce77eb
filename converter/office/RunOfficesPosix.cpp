#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "base/FileSystem.h"
#include "base/UserFolders.h"
#include "office/BlankFormCache.h"
#include "office/BlankFormOffice.h"
#include "office/LibreOfficeProfile.h"
#include "office/RunOffice.h"
#include "office/RunOffices.h"
#include "office/StandInModule.h"
#include "xlsx/Workbook.h"

namespace vetrano::office {

std::unique_ptr<OfficeApplication> makeRunOffice() { return makeStandIn(); }

namespace {

// The modes open the blank form's working copy with the workbook layer.
bool opensAsWorkbook(const std::string& path) {
    try {
        xlsx::Workbook::open(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A dead instance is replaced this many times per worker; a LibreOffice that
// dies on every start would otherwise cost a start for each form.
constexpr std::size_t kReplacements = 2;

ReplacingOffice::Instance instanceOf(StandIn& uno) {
    return {&uno, [&uno] { return uno.healthy(); }, [&uno] { uno.shutdown(); }};
}

std::pair<std::unique_ptr<OfficeApplication>, ReplacingOffice::Instance> freshInstance() {
    std::unique_ptr<StandIn> uno = makeStandIn();
    uno->startSoon();
    ReplacingOffice::Instance instance = instanceOf(*uno);
    return {std::move(uno), std::move(instance)};
}

class WorkerOffices : public InstanceOffices {
public:
    WorkerOffices(std::unique_ptr<OfficeApplication> owned, ReplacingOffice::Instance first, BlankFormCache& cache,
                  const std::string& blankForm)
        : replacing_(std::move(owned), std::move(first), freshInstance, kReplacements),
          office_(replacing_, cache, blankForm),
          libreOffice_(commandLine_, cache, blankForm) {}

    OfficeApplication& office() override { return office_; }
    LibreOfficeRunner& libreOffice() override { return libreOffice_; }

private:
    ReplacingOffice replacing_;
    BlankFormOffice office_;
    CommandLineLibreOffice commandLine_;
    BlankFormLibreOffice libreOffice_;
};

// What the office path is made of, made when it is first asked for: a run
// that never takes it loads no module and asks LibreOffice nothing.
struct OfficePath {
    OfficePath(const std::string& blankForm, Output& out)
        : blankForm(blankForm),
          uno(makeStandIn()),
          cache(base::userCacheFolder(), libreOfficeVersion(commandLine.options().program), opensAsWorkbook,
                [&out](const std::string& line) { out.line(line); }),
          office(*uno, cache, this->blankForm),
          libreOffice(commandLine, cache, this->blankForm) {}

    std::string blankForm;
    std::unique_ptr<StandIn> uno;
    CommandLineLibreOffice commandLine;
    BlankFormCache cache;
    BlankFormOffice office;
    BlankFormLibreOffice libreOffice;

    std::mutex handing;
    bool firstHandedOut = false;
    // Instances started ahead by prepare(), for the next workers.
    std::vector<std::pair<std::unique_ptr<OfficeApplication>, ReplacingOffice::Instance>> started;
};

}  // namespace

// The run's office application and LibreOffice command line as the modes are
// handed them: the office path is made at the first conversion, not before.
class LazyOffice : public OfficeApplication {
public:
    explicit LazyOffice(std::function<OfficeApplication&()> real) : real_(std::move(real)) {}
    std::unique_ptr<OfficeAutomation> obtain() override { return real_().obtain(); }

private:
    std::function<OfficeApplication&()> real_;
};

class LazyLibreOffice : public LibreOfficeRunner {
public:
    explicit LazyLibreOffice(std::function<LibreOfficeRunner&()> real) : real_(std::move(real)) {}
    void convert(const std::string& input, FileFormat to, const std::optional<std::string>& outputFolder) override {
        real_().convert(input, to, outputFolder);
    }

private:
    std::function<LibreOfficeRunner&()> real_;
};

struct RunOffices::Parts {
    Parts(const std::string& blankForm, Output& out)
        : blankForm(blankForm),
          out(out),
          lazyOffice([this]() -> OfficeApplication& { return path().office; }),
          lazyLibreOffice([this]() -> LibreOfficeRunner& { return path().libreOffice; }) {}

    OfficePath& path() {
        std::call_once(making, [this] { made = std::make_unique<OfficePath>(blankForm, out); });
        return *made;
    }

    std::string blankForm;
    Output& out;
    std::once_flag making;
    std::unique_ptr<OfficePath> made;
    LazyOffice lazyOffice;
    LazyLibreOffice lazyLibreOffice;
};

RunOffices::RunOffices(const std::string& blankForm, Output& out) : parts_(std::make_unique<Parts>(blankForm, out)) {}

RunOffices::~RunOffices() = default;

std::optional<std::string> RunOffices::unavailable() {
    return standInUnavailable(defaultLibreOfficeProgram(), StandInModule::ofThisProgram());
}

void RunOffices::startSoon() { parts_->path().uno->startSoon(); }

OfficeApplication& RunOffices::office() { return parts_->lazyOffice; }

LibreOfficeRunner& RunOffices::libreOffice() { return parts_->lazyLibreOffice; }

OfficeInstances* RunOffices::instances() { return this; }

std::unique_ptr<InstanceOffices> RunOffices::another() {
    OfficePath& p = parts_->path();
    std::lock_guard lock(p.handing);
    if (!p.firstHandedOut) {
        p.firstHandedOut = true;
        return std::make_unique<WorkerOffices>(nullptr, instanceOf(*p.uno), p.cache, p.blankForm);
    }
    // Every other worker's instance is its own and ends with it.
    std::pair<std::unique_ptr<OfficeApplication>, ReplacingOffice::Instance> fresh;
    if (p.started.empty()) {
        fresh = freshInstance();
    } else {
        fresh = std::move(p.started.back());
        p.started.pop_back();
    }
    return std::make_unique<WorkerOffices>(std::move(fresh.first), std::move(fresh.second), p.cache, p.blankForm);
}

void RunOffices::prepare(std::size_t workers) {
    OfficePath& p = parts_->path();
    std::lock_guard lock(p.handing);
    const std::size_t own = p.firstHandedOut ? 0 : 1;
    while (p.started.size() + own < workers) p.started.push_back(freshInstance());
}

}  // namespace vetrano::office
