#include "prijenos/NpPrijenos.h"

#include "prijenos/Geometrija.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

std::unique_ptr<workbook::Workbook> provjeriNp(std::unique_ptr<workbook::Workbook> book) {
    for (const char* sheet : {"RefStr", "BIL", "PRRAS"}) book->sheet(sheet);
    return book;
}

std::vector<PrenesenRedak> prenesiNpUNoviObrazac(workbook::Workbook& workbookOld, workbook::Workbook& workbookNew,
                                                 const NpPrijenos& nacin, const xlsx::DateTime& danas,
                                                 const std::optional<std::string>& razdoblje, Output& out,
                                                 const std::string& outputxlsxfilezakonverziju) {
    const std::vector<SheetZaPopunjavanje> listovi = {geometrija::npBil(), geometrija::npPrras(nacin.prrasBezKonverzije)};
    provjeriRaspored(listovi, workbookOld, workbookNew);
    provjeriImaLiStoPrenijeti(listovi, workbookOld);
    const ValutaObrasca valuta = valutaZaGodinu(godinaNpObrasca(workbookOld.sheet("RefStr")), out);
    std::vector<PrenesenRedak> prijenos;
    for (const SheetZaPopunjavanje& list : listovi) {
        const std::vector<PrenesenRedak> redci =
            list.prebaciGodinuNP(workbookOld.sheet(list.sheet_name), workbookNew.sheet(list.sheet_name), valuta);
        prijenos.insert(prijenos.end(), redci.begin(), redci.end());
    }
    prebaciGodinuZaOpisPoduzecaNP(workbookOld.sheet("RefStr"), workbookNew.sheet("RefStr"), danas, razdoblje,
                                  nacin.isprazniRazdoblje, out);
    workbookNew.save(outputxlsxfilezakonverziju);
    return prijenos;
}

}  // namespace vetrano
