#include "modes/Test.h"

#include <optional>

#include "modes/IshodObrasca.h"
#include "modes/ModeSupport.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
#include "prijenos/Geometrija.h"
#include "prijenos/GfiPrijenos.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

void Test::start(ModeContext& ctx) {
    Output& out = ctx.out;
    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out, profil, ctx.workingFolder);

    std::unique_ptr<workbook::Workbook> obrazac;
    try {
        inputxls = obaveznaVrijednost(ctx.args, "-in");
        if (!ctx.files.exists(inputxls)) {
            out.err("Datoteka PRETHODNO nije pronadena: " + inputxls);
            throw NijePronadeno("");
        }
        inputxlsxfilezakonverziju = bridge.xlsTOxlsx({inputxls})[0];
        obrazac = otvoriGfi(inputxlsxfilezakonverziju);
    } catch (const std::exception& e) {
        if (dynamic_cast<const NijePronadeno*>(&e)) out.err("Ne postoji ulazna datoteka");
        ispisiOpis(out, e, radneKopije(bridge.workingCopies(), {inputxls}));
        return;
    }

    const std::optional<std::string> o = ctx.args.value("-o");
    if (o) outputxls = *o;

    const auto ukloni = [&] { ukloniRadneDatoteke(ctx.files, {inputxlsxfilezakonverziju, outputxlsxfilezakonverziju}); };
    IshodObrasca ishod{inputxls};
    try {
        for (const SheetZaPopunjavanje& list :
             {geometrija::gfiStariBilanca(), geometrija::gfiStariRdg(), geometrija::gfiStariDodatni()}) {
            list.prebaciGodinuGFI(obrazac->sheet(list.sheet_name));
        }
        prebaciGodinuZaOpisPoduzecaGFI(obrazac->sheet("RefStr"));
        obrazac->save(outputxlsxfilezakonverziju);
        obrazac.reset();
        ishod.isporuka = bridge.xlsxTOxls(inputxls, o);
        ispisiIshod(ishod, out);
        ukloni();
    } catch (const std::exception& e) {
        prijaviNeuspjeh(out, e, "Nije moguce Citanje i zapisivanje datoteke ", ukloni, "Drugi procesi koriste potrebne datoteke",
                        radneKopije(bridge.workingCopies(), {inputxls}));
    }
}

}  // namespace vetrano
