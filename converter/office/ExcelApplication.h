#pragma once

#include <memory>

#include "office/OfficeApplication.h"

namespace vetrano::office {

// Microsoft Excel through its automation interface: late-bound IDispatch on
// the ProgID Excel.Application. Windows only. Every obtain() creates a new
// Excel, as the automation object of that ProgID does.
class ExcelApplication : public OfficeApplication {
public:
    ExcelApplication();
    ~ExcelApplication() override;
    ExcelApplication(const ExcelApplication&) = delete;
    ExcelApplication& operator=(const ExcelApplication&) = delete;

    std::unique_ptr<OfficeAutomation> obtain() override;

private:
    bool uninitialize_ = false;
};

}  // namespace vetrano::office
