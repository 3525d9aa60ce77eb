/*
 * Puts together the office programs of a run and hands them to the workers of a folder job.
 * Outside Windows both the office application and the command line are wrapped so that they share
 * one blank-form cache. The first worker borrows the run's own instance; later ones get an
 * instance of their own, taken from those prepare() started ahead or started on the spot. The
 * mutex handing_ guards both that stock and the flag for the first worker.
 */
#include "office/RunOffices.h"

#include "office/RunOffice.h"

#ifndef _WIN32
#include "base/UserFolders.h"
#include "office/BlankFormCache.h"
#include "office/BlankFormOffice.h"
#include "office/LibreOfficeProfile.h"
#include "office/UnoOffice.h"
#include "xlsx/Workbook.h"
#endif

namespace vetrano::office {

#ifdef _WIN32
// Excel's conversions are not cached.
class BlankFormCache {};
#endif

#ifndef _WIN32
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
}  // namespace
#endif

RunOffices::RunOffices(const std::string& blankForm, Output& out) : blankForm_(blankForm), office_(makeRunOffice()) {
#ifndef _WIN32
    // The cache comes before the two wrappers below, which are built on it. Its callback keeps a
    // reference to `out`, so `out` must outlive the cache.
    cache_ = std::make_unique<BlankFormCache>(base::userCacheFolder(), libreOfficeVersion(commandLine_.options().program),
                                              opensAsWorkbook, [&out](const std::string& line) { out.line(line); });
    used_ = std::make_unique<BlankFormOffice>(*office_, *cache_, blankForm);
    usedRunner_ = std::make_unique<BlankFormLibreOffice>(commandLine_, *cache_, blankForm);
#else
    // Excel's conversions are not cached, so there is nothing to tell.
    (void)out;
#endif
}

RunOffices::~RunOffices() = default;

void RunOffices::startSoon() {
#ifndef _WIN32
    if (auto* uno = dynamic_cast<UnoOffice*>(office_.get())) uno->startSoon();
#endif
}

#ifdef _WIN32
OfficeInstances* RunOffices::instances() { return nullptr; }

void RunOffices::prepare(std::size_t) {}

std::unique_ptr<InstanceOffices> RunOffices::another() { return nullptr; }
#else
namespace {

// A dead instance is replaced this many times per worker; a LibreOffice that
// dies on every start would otherwise cost a start for each form.
constexpr std::size_t kReplacements = 2;

// Both callbacks hold `uno` by reference, so the instance must outlive what is returned here.
ReplacingOffice::Instance instanceOf(UnoOffice& uno) {
    return {&uno, [&uno] { return uno.healthy(); }, [&uno] { uno.shutdown(); }};
}

std::pair<std::unique_ptr<OfficeApplication>, ReplacingOffice::Instance> freshInstance() {
    auto uno = std::make_unique<UnoOffice>();
    uno->startSoon();
    // Taken before `uno` is moved from. Moving the unique_ptr leaves the object where it is, so
    // the pointer and callbacks stay valid.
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
    // The order of the members matters: office_ is built on replacing_ and libreOffice_ on
    // commandLine_, and members are initialised in the order they are declared.
    ReplacingOffice replacing_;
    BlankFormOffice office_;
    CommandLineLibreOffice commandLine_;
    BlankFormLibreOffice libreOffice_;
};

}  // namespace

OfficeInstances* RunOffices::instances() {
    return dynamic_cast<UnoOffice*>(office_.get()) ? this : nullptr;
}

std::unique_ptr<InstanceOffices> RunOffices::another() {
    std::lock_guard lock(handing_);
    auto* own = dynamic_cast<UnoOffice*>(office_.get());
    if (own && !firstHandedOut_) {
        firstHandedOut_ = true;
        // Null for the owner: this instance still belongs to office_ and does not end with the
        // worker.
        return std::make_unique<WorkerOffices>(nullptr, instanceOf(*own), *cache_, blankForm_);
    }
    // Every other worker's instance is its own and ends with it.
    std::pair<std::unique_ptr<OfficeApplication>, ReplacingOffice::Instance> fresh;
    if (started_.empty()) {
        fresh = freshInstance();
    } else {
        fresh = std::move(started_.back());
        started_.pop_back();
    }
    return std::make_unique<WorkerOffices>(std::move(fresh.first), std::move(fresh.second), *cache_, blankForm_);
}

void RunOffices::prepare(std::size_t workers) {
    std::lock_guard lock(handing_);
    // The run's own instance counts as one until it is handed out. For 4 workers 3 are started at
    // first, or 4 once it is gone; a repeated call only fills up what is lacking.
    const std::size_t own = dynamic_cast<UnoOffice*>(office_.get()) && !firstHandedOut_ ? 1 : 0;
    while (started_.size() + own < workers) started_.push_back(freshInstance());
}
#endif

}  // namespace vetrano::office
