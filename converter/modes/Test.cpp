#include "modes/Test.h"

#include <optional>

#include "modes/Geometrija.h"
#include "modes/GfiPrijenos.h"
#include "modes/ModeSupport.h"
#include "modes/RefStrPrijenos.h"
#include "office/FormatBridge.h"

namespace vetrano {

void Test::start(ModeContext& ctx) {
    Output& out = ctx.out;
    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out,
                                office::BridgeProfile::test(), ctx.workingFolder);

    std::optional<xlsx::Workbook> workbook;
    try {
        inputxls = obaveznaVrijednost(ctx.args, "-in");
        if (!ctx.files.exists(inputxls)) {
            out.err("Datoteka PRETHODNO nije pronadena: " + inputxls);
            throw NijePronadeno("");
        }
        inputxlsxfilezakonverziju = bridge.xlsTOxlsx({inputxls})[0];
        workbook = otvoriGfi(inputxlsxfilezakonverziju);
    } catch (const std::exception& e) {
        out.err("Ne postoji ulazna datoteka");
        out.line(e.what());
        return;
    }

    const std::optional<std::string> o = ctx.args.value("-o");
    if (o) outputxls = *o;

    const auto ukloni = [&] { ukloniRadneDatoteke(ctx.files, {inputxlsxfilezakonverziju, outputxlsxfilezakonverziju}); };
    try {
        geometrija::gfiStariBilanca().prebaciGodinuGFI(workbook->sheet("Bilanca"));
        geometrija::gfiStariRdg().prebaciGodinuGFI(workbook->sheet("RDG"));
        geometrija::gfiStariDodatni().prebaciGodinuGFI(workbook->sheet("Dodatni"));
        prebaciGodinuZaOpisPoduzecaGFI(workbook->sheet("RefStr"));
        workbook->save(outputxlsxfilezakonverziju);
        workbook.reset();
        bridge.xlsxTOxls(inputxls, o);
        out.line("SUCCESS");
        ukloni();
    } catch (const std::exception& e) {
        prijaviNeuspjeh(out, e, "Nije moguce Citanje i zapisivanje datoteke ", ukloni, "Drugi procesi koriste potrebne datoteke");
    }
}

}  // namespace vetrano
