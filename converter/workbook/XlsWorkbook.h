#pragma once

#include <map>
#include <memory>
#include <string>

#include "workbook/Workbook.h"
#include "xls/core/Book.h"
#include "xls/formula/Formula.h"

namespace vetrano::workbook {

// A form read by our own .xls engine, its cells as the office path shows
// them: numbers as LibreOffice writes them, a formula with its text and
// cached result, a date by its format.
class XlsWorkbook : public Workbook {
public:
    // Throws xls::ReadError for a file the engine declines or finds damaged.
    static std::unique_ptr<XlsWorkbook> open(const std::string& path, std::string bytes);
    XlsWorkbook(std::string path, xls::Book book);
    ~XlsWorkbook() override;

    const std::string& path() const override { return path_; }
    std::vector<std::string> sheetNames() const override;
    bool hasSheet(std::string_view name) const override;
    Sheet& sheet(std::string_view name) override;
    // Throws std::logic_error: forms read here are read, not written.
    void save(const std::string& path) override;

    const xls::Book& book() const { return book_; }

private:
    class XlsSheet;
    std::string path_;
    xls::Book book_;
    xls::formula::Workbook names_;
    std::map<std::string, std::unique_ptr<XlsSheet>, std::less<>> sheets_;
};

}  // namespace vetrano::workbook
