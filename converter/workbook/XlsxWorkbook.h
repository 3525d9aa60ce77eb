#pragma once

#include <map>
#include <memory>
#include <string>

#include "workbook/Workbook.h"
#include "xlsx/Workbook.h"

namespace vetrano::workbook {

// A form held as an .xlsx working copy, as the office path makes it.
class XlsxWorkbook : public Workbook {
public:
    // Throws xlsx::Error when the file is no readable workbook.
    static std::unique_ptr<XlsxWorkbook> open(const std::string& path);
    explicit XlsxWorkbook(xlsx::Workbook book);
    XlsxWorkbook(XlsxWorkbook&&) noexcept;
    ~XlsxWorkbook() override;

    const std::string& path() const override { return book_.path(); }
    std::vector<std::string> sheetNames() const override { return book_.sheetNames(); }
    bool hasSheet(std::string_view name) const override { return book_.hasSheet(name); }
    Sheet& sheet(std::string_view name) override;
    void save(const std::string& path) override { book_.save(path); }

private:
    class XlsxSheet;
    xlsx::Workbook book_;
    std::map<std::string, std::unique_ptr<XlsxSheet>, std::less<>> sheets_;
};

}  // namespace vetrano::workbook
