#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "office/LibreOfficeRunner.h"
#include "office/OfficeApplication.h"

namespace vetrano::office {

// An office application for tests: it "converts" by writing a small text file
// that names the format and carries the opened file's content, records every
// call, and fails at the calls it is told to.
class FakeOffice : public OfficeApplication {
public:
    // Calls of this operation fail: the n-th one (counted from 1 over the whole
    // fake's life), or every one when n is 0; optionally only for paths that
    // contain `pathPart`.
    void failAt(Operation operation, int nth = 0, std::string pathPart = {});

    std::unique_ptr<OfficeAutomation> obtain() override;

    // One entry per call: "obtain", "DisplayAlerts false", "open /abs/in.xls",
    // "SaveAs /abs/out.xlsx 51", "PrintArea RefStr $A$10:$N$78", "close", "quit",
    // and "drop" when an automation object is released.
    std::vector<std::string> calls;
    int openWorkbooks = 0;
    int liveAutomations = 0;

    // For the fake's own objects.
    void call(Operation operation, const std::string& entry, const std::string& path = {});

private:
    struct Rule {
        Operation operation;
        int nth;
        std::string pathPart;
    };
    std::vector<Rule> rules_;
    int counts_[7] = {};
};

// LibreOffice's command line for tests: writes "<format> from <input>: <content>"
// where the real one writes its result, unless told that the program is
// missing (StartError) or that runs fail silently (no file).
class FakeLibreOffice : public LibreOfficeRunner {
public:
    void convert(const std::string& input, FileFormat to,
                 const std::optional<std::string>& outputFolder = std::nullopt) override;

    bool missing = false;
    bool failsSilently = false;
    std::vector<std::string> runs;  // "xlsx <input>" or "xls <input> -outdir <folder>"
};

// The real file system, except that replacing chosen paths fails: the seam
// through which tests make an input unreplaceable.
class FaultyFileSystem : public base::RealFileSystem {
public:
    void replace(const std::string& from, const std::string& to) override;

    std::vector<std::string> refuseReplacing;  // absolute or as given
    // Fail with a plain std::runtime_error instead of a FileSystemError.
    bool failsOutsideFileSystem = false;
};

}  // namespace vetrano::office
