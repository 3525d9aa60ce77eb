#include "prijenos/GfiPrijenos.h"

#include "prijenos/Geometrija.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

std::unique_ptr<workbook::Workbook> provjeriGfi(std::unique_ptr<workbook::Workbook> book) {
    for (const char* sheet : {"RefStr", "Bilanca", "RDG", "Dodatni"}) book->sheet(sheet);
    return book;
}

std::vector<PrenesenRedak> prenesiGfiUNoviObrazac(GfiObrasci& obrasci, Output& out,
                                                  const std::string& outputxlsxfilezakonverziju) {
    workbook::Workbook& stari = *obrasci.workbook;
    workbook::Workbook& novi = *obrasci.workbookPrazno;
    const std::vector<SheetZaPopunjavanje> listovi = geometrija::gfiListovi();
    provjeriRaspored(listovi, stari, novi);
    provjeriImaLiStoPrenijeti(listovi, stari);
    const ValutaObrasca valuta = valutaZaGodinu(godinaGfiObrasca(stari.sheet("RefStr")), out);
    std::vector<PrenesenRedak> prijenos;
    for (const SheetZaPopunjavanje& list : listovi) {
        const std::vector<PrenesenRedak> redci =
            list.prebaciGodinuGFIUzNoviObrazac(stari.sheet(list.sheet_name), novi.sheet(list.sheet_name), valuta);
        list.ispisiPrijenos(redci, out);
        prijenos.insert(prijenos.end(), redci.begin(), redci.end());
    }
    prebaciGodinuZaOpisPoduzecaGFIUzNoviObrazac(stari.sheet("RefStr"), novi.sheet("RefStr"));
    novi.save(outputxlsxfilezakonverziju);
    return prijenos;
}

}  // namespace vetrano
