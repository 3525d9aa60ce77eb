#pragma once

#include "backend/FormJob.h"
#include "office/FormatBridge.h"

namespace vetrano::backend {

// A form made by the office path: the inputs converted to .xlsx working copies
// by the office application (or LibreOffice's command line), the result
// converted back and delivered by the mode's bridge.
class OfficeJob : public FormJob {
public:
    explicit OfficeJob(office::FormatBridge& bridge) : bridge_(bridge) {}

    void prepare(const std::vector<std::string>& inputs, std::size_t written) override;
    std::unique_ptr<workbook::Workbook> open(std::size_t index) override;
    std::string resultPath() const override;
    delivery::XlsResult deliver(const std::string& input, const std::optional<std::string>& output,
                                const delivery::ResultCheck& check) override;
    std::vector<std::string> workingFiles() const override;
    std::vector<std::string> workingCopies() const override { return bridge_.workingCopies(); }

private:
    office::FormatBridge& bridge_;
};

}  // namespace vetrano::backend
