#include <windows.h>
#include <objbase.h>

#include <filesystem>
#include <system_error>

#include "base/FileSystem.h"
#include "office/ExcelApplication.h"
#include "office/RunOffice.h"
#include "office/RunOffices.h"

namespace vetrano::office {

std::unique_ptr<OfficeApplication> makeRunOffice() { return std::make_unique<ExcelApplication>(); }

// Excel's conversions are not cached and it converts one form at a time.
struct RunOffices::Parts {
    std::unique_ptr<OfficeApplication> excel = makeRunOffice();
    CommandLineLibreOffice commandLine;
};

RunOffices::RunOffices(const std::string&, Output&) : parts_(std::make_unique<Parts>()) {}

RunOffices::~RunOffices() = default;

// Excel is told by its registration alone, which asks nothing of Excel itself;
// without it the run still has LibreOffice's command line.
std::optional<std::string> RunOffices::unavailable() {
    CLSID excel;
    if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &excel))) return std::nullopt;
    std::error_code ec;
    if (std::filesystem::exists(base::toPath(defaultLibreOfficeProgram()), ec)) return std::nullopt;
    return "nema ni Excela ni LibreOfficea";
}

void RunOffices::startSoon() {}

OfficeApplication& RunOffices::office() { return *parts_->excel; }

LibreOfficeRunner& RunOffices::libreOffice() { return parts_->commandLine; }

OfficeInstances* RunOffices::instances() { return nullptr; }

void RunOffices::prepare(std::size_t) {}

std::unique_ptr<InstanceOffices> RunOffices::another() { return nullptr; }

}  // namespace vetrano::office
