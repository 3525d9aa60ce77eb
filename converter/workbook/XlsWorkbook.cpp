#include "workbook/XlsWorkbook.h"

#include <stdexcept>

#include "xls/formula/Render.h"
#include "xlsx/CellRef.h"
#include "xlsx/Errors.h"

namespace vetrano::workbook {

class XlsWorkbook::XlsSheet : public Sheet {
public:
    XlsSheet(const XlsWorkbook& owner, const xls::Sheet& sheet, int index) : owner_(owner), sheet_(sheet), index_(index) {}
    using Sheet::cell;
    using Sheet::set;

    const std::string& name() const override { return sheet_.name; }

    CellValue cell(int row, int column) const override {
        const xls::Cell* found = sheet_.cell(row - 1, column - 1);
        if (!found) return CellValue();
        const CellValue value = xls::officeValue(*found, owner_.book_.date1904());
        if (!found->formula) return value;
        return CellValue::formula(formulaText(*found), value);
    }

    void set(int, int, const CellValue&) override {
        throw std::logic_error("the form " + owner_.path_ + " was opened for reading");
    }

private:
    std::string formulaText(const xls::Cell& cell) const {
        const xls::Formula& f = *cell.formula;
        const auto bytes = [](const std::string& s) {
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        };
        const xls::formula::FormulaBytes tokens{bytes(f.tokens), bytes(f.extra), {index_, cell.row, cell.column}, f.shared};
        try {
            return xls::formula::render(xls::formula::parse(tokens), owner_.names_);
        } catch (const xls::formula::ParseError& e) {
            throw xlsx::FormatError("unreadable formula: " + std::string(e.what()),
                                    xlsx::Location(owner_.path_, sheet_.name, xlsx::CellRef{cell.row + 1, cell.column + 1}.toA1()));
        }
    }

    const XlsWorkbook& owner_;
    const xls::Sheet& sheet_;
    int index_;
};

std::unique_ptr<XlsWorkbook> XlsWorkbook::open(const std::string& path, std::string bytes) {
    return std::make_unique<XlsWorkbook>(path, xls::Book::read(std::move(bytes)));
}

XlsWorkbook::XlsWorkbook(std::string path, xls::Book book) : path_(std::move(path)), book_(std::move(book)) {
    for (const xls::Sheet& sheet : book_.sheets()) names_.sheetNames.push_back(sheet.name);
    for (const xls::SheetReference& ref : book_.sheetReferences())
        names_.xti.push_back({ref.ownWorkbook, ref.firstSheet, ref.lastSheet});
    for (const xls::DefinedName& name : book_.names()) names_.names.push_back(name.name);
}

XlsWorkbook::~XlsWorkbook() = default;

std::vector<std::string> XlsWorkbook::sheetNames() const { return names_.sheetNames; }

bool XlsWorkbook::hasSheet(std::string_view name) const { return book_.sheet(name) != nullptr; }

Sheet& XlsWorkbook::sheet(std::string_view name) {
    if (const auto found = sheets_.find(name); found != sheets_.end()) return *found->second;
    const auto& all = book_.sheets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name != name) continue;
        return *sheets_.emplace(std::string(name), std::make_unique<XlsSheet>(*this, all[i], static_cast<int>(i)))
                    .first->second;
    }
    throw xlsx::SheetNotFound("no sheet named " + std::string(name), xlsx::Location(path_, std::string(name)));
}

void XlsWorkbook::save(const std::string&) {
    throw std::logic_error("the form " + path_ + " was opened for reading");
}

}  // namespace vetrano::workbook
