/*
 * Stands in for the office programs and the file system in tests. The fake automation and
 * workbooks report to their FakeOffice through call(), which records the step, counts it and
 * throws if a rule from failAt matches; only then does the step take effect. FakeLibreOffice
 * writes its text results directly, and FaultyFileSystem refuses chosen replacements. The fake
 * objects keep a reference to their FakeOffice and touch it in their destructors, so it must
 * outlive them.
 */
#include "office/FakeOffice.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vetrano::office {

namespace {

std::string readAll(const std::string& path) {
    // A file that cannot be opened reads as empty content, not as an error.
    std::ifstream in(base::toPath(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeAll(const std::string& path, const std::string& content) {
    std::ofstream out(base::toPath(path), std::ios::binary | std::ios::trunc);
    out << content;
}

const char* formatName(FileFormat format) { return format == FileFormat::Xlsx ? "xlsx" : "xls"; }

class FakeWorkbook : public OfficeWorkbook {
public:
    FakeWorkbook(FakeOffice& office, std::string path, std::string content)
        : office_(office), path_(std::move(path)), content_(std::move(content)) {
        ++office_.openWorkbooks;
    }
    ~FakeWorkbook() override {
        // Counts down only if close() has not done so, so each workbook leaves the count once.
        if (!closed_) --office_.openWorkbooks;
    }

    void saveAs(const std::string& absolutePath, FileFormat format) override {
        // Comes before the write, so a simulated failure leaves no new file behind.
        office_.call(Operation::SaveAs,
                     "SaveAs " + absolutePath + " " + std::to_string(static_cast<int>(format)), absolutePath);
        // The content names its origin: /abs/in.xls holding "abc" saves as "xlsx from /abs/in.xls:
        // abc". A second conversion nests the first text, so a test can read the whole chain.
        writeAll(absolutePath, std::string(formatName(format)) + " from " + path_ + ": " + content_);
    }
    void setPrintArea(std::string_view sheet, std::string_view range) override {
        office_.call(Operation::PrintArea, "PrintArea " + std::string(sheet) + " " + std::string(range), path_);
    }
    void close() override {
        // If this throws, the workbook still counts as open until it is destroyed.
        office_.call(Operation::Close, "close", path_);
        if (!closed_) --office_.openWorkbooks;
        closed_ = true;
    }

private:
    FakeOffice& office_;
    std::string path_;
    std::string content_;
    bool closed_ = false;
};

class FakeAutomation : public OfficeAutomation {
public:
    explicit FakeAutomation(FakeOffice& office) : office_(office) { ++office_.liveAutomations; }
    ~FakeAutomation() override {
        --office_.liveAutomations;
        // Added straight to the list, not through call(): a destructor must not throw, and a
        // release is no operation to be counted.
        office_.calls.push_back("drop");
    }
    void setDisplayAlerts(bool on) override {
        office_.call(Operation::DisplayAlerts, std::string("DisplayAlerts ") + (on ? "true" : "false"));
    }
    std::unique_ptr<OfficeWorkbook> open(const std::string& absolutePath) override {
        office_.call(Operation::Open, "open " + absolutePath, absolutePath);
        // Checked after the call is recorded, so an attempt on an absent file still appears in the
        // list and the count.
        if (!fs::exists(base::toPath(absolutePath)))
            throw OfficeError(Operation::Open, absolutePath, "file not found", OfficeProblem::NoSuchFile);
        return std::make_unique<FakeWorkbook>(office_, absolutePath, readAll(absolutePath));
    }
    void quit() override { office_.call(Operation::Quit, "quit"); }

private:
    FakeOffice& office_;
};

}  // namespace

void FakeOffice::failAt(Operation operation, int nth, std::string pathPart) {
    rules_.push_back({operation, nth, std::move(pathPart)});
}

void FakeOffice::call(Operation operation, const std::string& entry, const std::string& path) {
    // Recorded and counted before the rules are tried, so failed calls show up too.
    calls.push_back(entry);
    // The operation's number is the index, so it must stay below the seven slots of counts_.
    const int count = ++counts_[static_cast<int>(operation)];
    for (const auto& rule : rules_) {
        if (rule.operation != operation) continue;
        // The count covers all calls of the operation, whatever their path. With nth 2 and
        // pathPart "out", the second SaveAs fails only if its own path contains "out"; a later one
        // that does still passes.
        if (rule.nth != 0 && rule.nth != count) continue;
        // Obtain, DisplayAlerts and Quit are called without a path, so a rule with a pathPart does
        // not match them.
        if (!rule.pathPart.empty() && path.find(rule.pathPart) == std::string::npos) continue;
        throw OfficeError(operation, path, "simulated failure");
    }
}

std::unique_ptr<OfficeAutomation> FakeOffice::obtain() {
    call(Operation::Obtain, "obtain");
    return std::make_unique<FakeAutomation>(*this);
}

void FakeLibreOffice::convert(const std::string& input, FileFormat to, const std::optional<std::string>& outputFolder) {
    runs.push_back(std::string(formatName(to)) + " " + input + (outputFolder ? " -outdir " + *outputFolder : ""));
    // The run is already noted, so a test can see the attempt even when the program cannot start.
    if (missing) throw base::StartError("/nowhere/soffice", std::make_error_code(std::errc::no_such_file_or_directory));
    if (failsSilently || !fs::exists(base::toPath(input))) return;
    fs::path result = base::toPath(input).filename();
    result.replace_extension(to == FileFormat::Xlsx ? ".xlsx" : ".xls");
    // Without an output folder the bare file name puts the result in the current directory, not
    // beside the input.
    if (outputFolder) result = base::toPath(*outputFolder) / result;
    writeAll(base::fromPath(result), std::string("libre ") + formatName(to) + " from " + input + ": " + readAll(input));
}

void FaultyFileSystem::replace(const std::string& from, const std::string& to) {
    for (const auto& refused : refuseReplacing) {
        // Compared as written and as absolute paths, so a relative entry also matches the absolute
        // form of the same target.
        if (refused == to || absolute(refused) == absolute(to)) {
            if (failsOutsideFileSystem) throw std::runtime_error("replacing " + to + " refused");
            // Thrown before the real replace, so both files stay as they were.
            throw base::FileSystemError(base::FileOperation::Replace, to, std::make_error_code(std::errc::device_or_resource_busy));
        }
    }
    base::RealFileSystem::replace(from, to);
}

}  // namespace vetrano::office
