/*
 * Carries a workbook of the old year over into a new blank one and saves the result. The BIL and
 * PRRAS sheets go through their geometries and RefStr through its own transfer; only the new
 * workbook is saved.
 */
#include "modes/NpPrijenos.h"

#include "modes/Geometrija.h"
#include "modes/RefStrPrijenos.h"

namespace vetrano {

xlsx::Workbook otvoriNp(const std::string& path) {
    xlsx::Workbook book = xlsx::Workbook::open(path);
    // The sheets returned are dropped; the lookups bring out a failure over one before the
    // transfer starts.
    for (const char* sheet : {"RefStr", "BIL", "PRRAS"}) book.sheet(sheet);
    return book;
}

void prenesiNpUNoviObrazac(xlsx::Workbook& workbookOld, xlsx::Workbook& workbookNew, const NpPrijenos& nacin,
                           const xlsx::DateTime& danas, const std::optional<std::string>& razdoblje, Output& out,
                           const std::string& outputxlsxfilezakonverziju) {
    geometrija::npBil().prebaciGodinuNP(workbookOld.sheet("BIL"), workbookNew.sheet("BIL"));
    geometrija::npPrras(nacin.prrasBezKonverzije).prebaciGodinuNP(workbookOld.sheet("PRRAS"), workbookNew.sheet("PRRAS"));
    prebaciGodinuZaOpisPoduzecaNP(workbookOld.sheet("RefStr"), workbookNew.sheet("RefStr"), danas, razdoblje,
                                  nacin.isprazniRazdoblje, out);
    workbookNew.save(outputxlsxfilezakonverziju);
}

}  // namespace vetrano
