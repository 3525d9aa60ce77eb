#include "workbook/Workbook.h"

#include "xlsx/CellRef.h"

namespace vetrano::workbook {

CellValue Sheet::cell(std::string_view a1) const {
    const xlsx::CellRef ref = xlsx::CellRef::parse(a1);
    return cell(ref.row, ref.column);
}

void Sheet::set(std::string_view a1, const CellValue& value) {
    const xlsx::CellRef ref = xlsx::CellRef::parse(a1);
    set(ref.row, ref.column, value);
}

}  // namespace vetrano::workbook
