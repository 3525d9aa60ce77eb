#include "backend/OfficeJob.h"

#include "workbook/XlsxWorkbook.h"

namespace vetrano::backend {

void OfficeJob::prepare(const std::vector<std::string>& inputs, std::size_t) { bridge_.xlsTOxlsx(inputs); }

std::unique_ptr<workbook::Workbook> OfficeJob::open(std::size_t index) {
    return workbook::XlsxWorkbook::open(bridge_.forMode(bridge_.workingCopies().at(index)));
}

std::string OfficeJob::resultPath() const { return bridge_.forMode(bridge_.workingResult()); }

delivery::XlsResult OfficeJob::deliver(const std::string& input, const std::optional<std::string>& output,
                                       const delivery::ResultCheck& check) {
    return bridge_.xlsxTOxls(input, output, check);
}

std::vector<std::string> OfficeJob::workingFiles() const {
    // The working copies under the names they got, else under the mode's own.
    std::vector<std::string> files;
    const std::vector<std::string>& copies = bridge_.workingCopies();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        files.push_back(bridge_.forMode(copies[i]));
        if (i == 0) files.push_back(resultPath());
    }
    return files;
}

}  // namespace vetrano::backend
