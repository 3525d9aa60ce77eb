#include "office/FormatBridge.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace vetrano::office {

namespace {

constexpr const char* kNoLibreOffice = "Nema Libre Calc aplikacije";
constexpr const char* kInputNotReplaceable =
    "Nije moguca izmjena ulazne datoteke, rezultat se sprema sa dodatkom 'converted'";

std::string fill(const std::string& pattern, const std::string& description) {
    const auto at = pattern.find("{}");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + description + pattern.substr(at + 2);
}

std::string withExtension(const std::string& path, const char* extension) {
    fs::path p = toPath(path);
    p.replace_extension(extension);
    return fromPath(p);
}

std::string fileName(const std::string& path) { return fromPath(toPath(path).filename()); }

}  // namespace

MissingResultError::MissingResultError(std::string path)
    : std::runtime_error("no converted workbook at " + path), path_(std::move(path)) {}

std::string convertedName(const std::string& input) {
    const fs::path path = toPath(input);
    std::string name = fromPath(path.filename());
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return fromPath(path.parent_path() / toPath(name + "_converted.xls"));
}

FormatBridge::FormatBridge(OfficeApplication& office, LibreOfficeRunner& libreOffice, FileSystem& files,
                           Output& out, BridgeProfile profile, std::string workingFolder)
    : office_(office),
      libreOffice_(libreOffice),
      files_(files),
      out_(out),
      profile_(std::move(profile)),
      workingFolder_(std::move(workingFolder)),
      workingCopies_(profile_.workingCopies) {
    if (!toPath(workingFolder_).is_absolute())
        throw std::invalid_argument("the working folder must be absolute: " + workingFolder_);
}

std::string FormatBridge::inWorkingFolder(const std::string& name) const {
    return fromPath((toPath(workingFolder_) / toPath(name)).lexically_normal());
}

FormatBridge::~FormatBridge() = default;

OfficeAutomation& FormatBridge::automationForInputs(std::unique_ptr<OfficeAutomation>& own) {
    switch (profile_.instance) {
        case ExcelInstance::PerOperation:
            own = office_.obtain();
            return *own;
        case ExcelInstance::ObtainedPerForm:
            lastObtained_.reset();
            lastObtained_ = office_.obtain();
            return *lastObtained_;
        case ExcelInstance::SharedByMode:
            break;
    }
    if (!shared_) throw OfficeError(Operation::Obtain, {}, "the list's application was not obtained");
    return *shared_;
}

OfficeAutomation& FormatBridge::automationForResult(std::unique_ptr<OfficeAutomation>& own) {
    switch (profile_.instance) {
        case ExcelInstance::PerOperation:
            own = office_.obtain();
            return *own;
        case ExcelInstance::ObtainedPerForm:
            if (!lastObtained_) throw OfficeError(Operation::Obtain, {}, "no application was obtained for the form");
            return *lastObtained_;
        case ExcelInstance::SharedByMode:
            break;
    }
    if (!shared_) throw OfficeError(Operation::Obtain, {}, "the list's application was not obtained");
    return *shared_;
}

void FormatBridge::endOwn(std::unique_ptr<OfficeAutomation>& own, bool orderly) {
    if (!own) return;
    if (orderly) {
        own->quit();
    } else {
        // After a failure the application is still ended, so that the next
        // conversion starts clean; a failure here changes nothing more.
        try {
            own->quit();
        } catch (const std::exception&) {
        }
    }
    own.reset();
}

// The application failed: it is let go, and the mode's Excel lines say so
// before LibreOffice takes the conversion over.
void FormatBridge::abandonAutomation(std::unique_ptr<OfficeWorkbook>& workbook, std::unique_ptr<OfficeAutomation>& own,
                                     const std::string& errorPattern, const std::exception& failure) {
    workbook.reset();
    endOwn(own, false);
    if (profile_.describesExcelFailure) out_.line(failure.what());
    out_.err(fill(errorPattern, failure.what()));
}

const std::vector<std::string>& FormatBridge::xlsTOxlsx(const std::vector<std::string>& inputs) {
    if (inputs.size() != profile_.workingCopies.size())
        throw std::invalid_argument("xlsTOxlsx takes " + std::to_string(profile_.workingCopies.size()) +
                                    " workbooks, not " + std::to_string(inputs.size()));
    workingCopies_ = profile_.workingCopies;
    std::unique_ptr<OfficeAutomation> own;
    std::unique_ptr<OfficeWorkbook> workbook;
    try {
        OfficeAutomation& automation = automationForInputs(own);
        automation.setDisplayAlerts(false);
        if (profile_.setsExcelima) excelima_ = true;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::string copy = inWorkingFolder(workingCopies_[i]);
            workbook = automation.open(files_.absolute(inputs[i]));
            workbook->saveAs(copy, FileFormat::Xlsx);
            if (!files_.exists(copy)) throw OfficeError(Operation::SaveAs, copy, "no file was written");
            workbook->close();
            workbook.reset();
        }
        endOwn(own, true);
    } catch (const std::exception& failure) {
        abandonAutomation(workbook, own, profile_.excelErrorToXlsx, failure);
        libreToXlsx(inputs);
    }
    return workingCopies_;
}

void FormatBridge::libreToXlsx(const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string name = withExtension(fileName(inputs[i]), ".xlsx");
        workingCopies_[i] =
            profile_.libreConvertsIntoOutputFolder ? fromPath(fs::path(".") / toPath(name)) : name;
        if (profile_.printsInputFolder) {
            std::string folder = inputs[i];
            try {
                folder = fromPath(toPath(files_.absolute(inputs[i])).parent_path());
            } catch (const FileSystemError&) {
            }
            out_.line(folder);
        }
        bool sameNameAsAnEarlierInput = false;
        for (std::size_t j = 0; j < i; ++j) {
            if (fileName(workingCopies_[j]) == fileName(workingCopies_[i])) sameNameAsAnEarlierInput = true;
        }
        try {
            if (sameNameAsAnEarlierInput) {
                workingCopies_[i] = libreToXlsxUnderOwnName(inputs[i], name, i);
            } else {
                // A copy left by an earlier run must not pass for this run's
                // when LibreOffice fails silently.
                removeStale(inWorkingFolder(name), inputs);
                libreOffice_.convert(inputs[i], FileFormat::Xlsx, workingFolder_);
            }
        } catch (const StartError& failure) {
            reportLibreStartFailure(failure, profile_.libreErrorToXlsx);
        }
    }
}

// Last year's form and the blank form often share a file name in two folders;
// converted side by side they would land on one working copy, and the blank
// form would be read as last year's. The later one is converted apart and
// takes a name of its own.
std::string FormatBridge::libreToXlsxUnderOwnName(const std::string& input, const std::string& name, std::size_t index) {
    const std::string stem = fromPath(toPath(name).stem());
    const std::string ownName = stem + "_" + std::to_string(index + 1) + ".xlsx";
    const std::string apart = inWorkingFolder("." + stem + "_" + std::to_string(index + 1) + ".d");
    const auto removeApart = [&] {
        try {
            files_.removeTree(apart);
        } catch (const FileSystemError&) {
        }
    };
    try {
        files_.makeFreshFolder(apart);
    } catch (const FileSystemError&) {
        // No copy then; the mode notices when it opens it.
        removeApart();
        return ownName;
    }
    removeStale(inWorkingFolder(ownName), {input});
    try {
        libreOffice_.convert(input, FileFormat::Xlsx, apart);
        const std::string converted = fromPath(toPath(apart) / toPath(name));
        if (files_.exists(converted)) files_.replace(converted, inWorkingFolder(ownName));
    } catch (...) {
        removeApart();
        throw;
    }
    removeApart();
    return ownName;
}

void FormatBridge::reportLibreStartFailure(const StartError& failure, const std::string& singleLinePattern) {
    if (!singleLinePattern.empty()) {
        out_.err(fill(singleLinePattern, failure.what()));
        return;
    }
    out_.line(failure.what());
    out_.err(kNoLibreOffice);
}

void FormatBridge::removeStale(const std::string& path, const std::vector<std::string>& keep) {
    try {
        const std::string target = files_.absolute(path);
        for (const auto& input : keep)
            if (files_.absolute(input) == target) return;
        if (files_.exists(target)) files_.remove(target);
    } catch (const FileSystemError&) {
        // Then the conversion writes over it, or fails to; either way the
        // mode sees what is there.
    }
}

XlsResult FormatBridge::xlsxTOxls(const std::string& input, const std::optional<std::string>& output) {
    const std::string automationResult = inWorkingFolder(withExtension(profile_.workingResult, ".xls"));
    removeStale(automationResult, {input});

    std::unique_ptr<OfficeAutomation> own;
    std::unique_ptr<OfficeWorkbook> workbook;
    try {
        OfficeAutomation& automation = automationForResult(own);
        automation.setDisplayAlerts(false);
        workbook = automation.open(inWorkingFolder(profile_.workingResult));
        if (profile_.printArea) workbook->setPrintArea(profile_.printArea->sheet, profile_.printArea->range);
        workbook->saveAs(automationResult, FileFormat::Xls);
        if (!files_.exists(automationResult))
            throw OfficeError(Operation::SaveAs, automationResult, "no file was written");
        workbook->close();
        workbook.reset();
        endOwn(own, true);
    } catch (const std::exception& failure) {
        abandonAutomation(workbook, own, profile_.excelErrorToXls, failure);
        return deliver(libreToXls(output), ResultWriter::LibreOffice, input, output);
    }
    return deliver(automationResult, ResultWriter::Automation, input, output);
}

std::string FormatBridge::libreToXls(const std::optional<std::string>& output) {
    const std::string name = withExtension(fileName(profile_.workingResult), ".xls");
    std::string folder = workingFolder_;
    std::string result = name;
    if (profile_.libreConvertsIntoOutputFolder) {
        if (!output) {
            // Nothing can be started without the folder to convert into.
            out_.line("no output folder to convert into: -o is missing");
            out_.err(kNoLibreOffice);
            return result;
        }
        folder = fromPath(toPath(files_.absolute(*output)).parent_path());
        result = fromPath(toPath(folder) / toPath(name));
    }
    removeStale(inWorkingFolder(result), {});
    try {
        libreOffice_.convert(inWorkingFolder(profile_.workingResult), FileFormat::Xls, folder);
    } catch (const StartError& failure) {
        reportLibreStartFailure(failure, {});
    }
    return result;
}

XlsResult FormatBridge::deliver(const std::string& shownResult, ResultWriter writer, const std::string& input,
                                const std::optional<std::string>& output) {
    const std::string result = inWorkingFolder(shownResult);
    if (!files_.exists(result)) throw MissingResultError(shownResult);

    const bool noOutput = !output || output->empty() ||
                          (profile_.output == OutputKind::File && *output == profile_.defaultOutput);
    if (!profile_.replacesInput || !noOutput) {
        std::string destination = output && !output->empty() ? *output : profile_.defaultOutput;
        if (profile_.output == OutputKind::Folder)
            destination = fromPath(toPath(destination) / toPath(fileName(input)));
        if (files_.absolute(destination) != files_.absolute(result)) files_.replace(result, destination);
        return {writer, destination, false};
    }

    try {
        files_.replace(result, input);
        return {writer, input, false};
    } catch (const FileSystemError&) {
    } catch (const std::exception&) {
        if (profile_.convertedOnlyOnFileSystemFailure) throw;
    }
    out_.err(kInputNotReplaceable);
    const std::string converted = convertedName(input);
    files_.replace(result, converted);
    return {writer, converted, true};
}

}  // namespace vetrano::office
