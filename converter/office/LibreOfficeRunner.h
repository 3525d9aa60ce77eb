#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "office/GuardedProcess.h"
#include "office/OfficeApplication.h"

namespace vetrano::office {

// The setting EXE: where LibreOffice's program is. Fixed at build time.
std::string defaultLibreOfficeProgram();

// LibreOffice's command-line converter: "--convert-to" with "xlsx" or "xls".
// The result, when there is one, lies in the output folder (the current
// directory when none is given) under the input's file name with the new
// extension; only its presence tells success.
class LibreOfficeRunner {
public:
    virtual ~LibreOfficeRunner() = default;
    // Runs one conversion to its end. Throws StartError when the program
    // cannot be started; that is the one failure a caller sees.
    virtual void convert(const std::string& input, FileFormat to,
                         const std::optional<std::string>& outputFolder = std::nullopt) = 0;
};

struct CommandLineOptions {
    std::string program = defaultLibreOfficeProgram();
    // A conversion still running after this is killed and produces nothing.
    std::chrono::milliseconds timeout{std::chrono::minutes(2)};
};

// Each run gets a private profile of its own: two conversions sharing one
// profile at the same time make one of them fail silently.
class CommandLineLibreOffice : public LibreOfficeRunner {
public:
    explicit CommandLineLibreOffice(CommandLineOptions options = {});
    void convert(const std::string& input, FileFormat to,
                 const std::optional<std::string>& outputFolder = std::nullopt) override;

    const CommandLineOptions& options() const { return options_; }

private:
    CommandLineOptions options_;
    std::string version_;
};

}  // namespace vetrano::office
