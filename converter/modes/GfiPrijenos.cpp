/*
 * Carries a GFI form into a blank one: both workbooks are opened, three sheets are moved by their
 * layouts, the RefStr sheet by its own function, and the blank is saved under the output name.
 */
#include "modes/GfiPrijenos.h"

#include "modes/Geometrija.h"
#include "modes/RefStrPrijenos.h"

namespace vetrano {

xlsx::Workbook otvoriGfi(const std::string& path) {
    xlsx::Workbook book = xlsx::Workbook::open(path);
    // Asks for the four sheets the transfer uses later; the results are dropped.
    for (const char* sheet : {"RefStr", "Bilanca", "RDG", "Dodatni"}) book.sheet(sheet);
    return book;
}

GfiObrasci GfiObrasci::otvori(const std::string& stari, const std::string& prazni) {
    // The old form is opened first, so its error is the one reported when neither opens.
    xlsx::Workbook old = otvoriGfi(stari);
    return GfiObrasci{std::move(old), otvoriGfi(prazni)};
}

void prenesiGfiUNoviObrazac(GfiObrasci& obrasci, Output& out, const std::string& outputxlsxfilezakonverziju) {
    xlsx::Workbook& stari = obrasci.workbook;
    xlsx::Workbook& novi = obrasci.workbookPrazno;
    geometrija::gfiBilanca().prebaciGodinuGFIUzNoviObrazac(stari.sheet("Bilanca"), novi.sheet("Bilanca"), out);
    geometrija::gfiRdg().prebaciGodinuGFIUzNoviObrazac(stari.sheet("RDG"), novi.sheet("RDG"), out);
    geometrija::gfiDodatni().prebaciGodinuGFIUzNoviObrazac(stari.sheet("Dodatni"), novi.sheet("Dodatni"), out);
    prebaciGodinuZaOpisPoduzecaGFIUzNoviObrazac(stari.sheet("RefStr"), novi.sheet("RefStr"));
    // Saving comes last, so an exception during the transfer writes no output here.
    novi.save(outputxlsxfilezakonverziju);
}

}  // namespace vetrano
