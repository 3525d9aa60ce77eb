#include "modes/PretvorbaGFI.h"

#include <optional>

#include "modes/IshodObrasca.h"
#include "modes/IzvjesceObrasca.h"
#include "modes/ModeSupport.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
#include "prijenos/Geometrija.h"
#include "prijenos/GfiPrijenos.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

void PretvorbaGFI::start(ModeContext& ctx) {
    Output& out = ctx.out;
    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out, profil, ctx.workingFolder);
    bridge.keepOriginalsIn(ctx.backup);

    std::optional<GfiObrasci> obrasci;
    std::optional<IzvjesceObrasca> izvjesce;
    try {
        inputxls = obaveznaVrijednost(ctx.args, "-in");
        if (!ctx.files.exists(inputxls)) {
            out.err("Datoteka PRETHODNO nije pronadena: " + inputxls);
            throw NijePronadeno("");
        }
        predlozakXls = obaveznaVrijednost(ctx.args, "-default");
        if (!ctx.files.exists(predlozakXls)) {
            out.err("Datoteka OBRAZAC nije pronadena: " + predlozakXls);
            throw NijePronadeno("");
        }
        if (const auto o = izlaznaPutanja(ctx.args, profil.defaultOutput); o && izlazJeDrugiUlaz(ctx, *o, {"-default"}))
            return;
        if (ctx.args.has(kZastavicaIzvjesca)) izvjesce.emplace(ctx, profil, inputxls, predlozakXls);
        const auto& copies = bridge.xlsTOxlsx({inputxls, predlozakXls});
        inputxlsxfilezakonverziju = copies[0];
        inputpredlozakXlsx = copies[1];
        excelima = bridge.excelima();
        obrasci = GfiObrasci::otvori(inputxlsxfilezakonverziju, inputpredlozakXlsx);
    } catch (const std::exception& e) {
        if (dynamic_cast<const NijePronadeno*>(&e)) out.err("Ne postoji ulazna datoteka");
        out.err(opisNeuspjeha(e, radneKopije(bridge.workingCopies(), {inputxls, predlozakXls})));
        return;
    }

    if (const auto o = ctx.args.value("-o")) outputxls = *o;

    const auto ukloni = [&] {
        ukloniRadneDatoteke(ctx.files, {inputxlsxfilezakonverziju, outputxlsxfilezakonverziju, inputpredlozakXlsx});
    };
    IshodObrasca ishod{inputxls};
    try {
        if (izvjesce) izvjesce->zapamtiPrazno(obrasci->workbookPrazno->sheet("RefStr"));
        const std::vector<PrenesenRedak> redci = prenesiGfiUNoviObrazac(*obrasci, out, outputxlsxfilezakonverziju);
        if (izvjesce) {
            izvjesce->prijenos(*obrasci->workbook, *obrasci->workbookPrazno, geometrija::gfiListovi(), redci,
                               godinaGfiObrasca(obrasci->workbook->sheet("RefStr")));
        }
        obrasci.reset();
        isporuci(bridge, ishod, izvjesce, inputxls, izlaznaPutanja(ctx.args, profil.defaultOutput), out);
        ispisiIshod(ishod, out);
        ukloni();
    } catch (const RasporedSeRazlikuje& e) {
        out.err(opisRazlikeRasporeda(e, inputxls, predlozakXls));
        ukloniNakonNeuspjeha(out, ukloni, "Drugi procesi koriste potrebne datoteke");
    } catch (const ObrazacJePrenesen&) {
        out.err(porukaObrazacJePrenesen(inputxls));
        ukloniNakonNeuspjeha(out, ukloni, "Drugi procesi koriste potrebne datoteke");
    } catch (const std::exception& e) {
        prijaviNeuspjeh(out, e, "Nije moguce Citanje i zapisivanje datoteke", ukloni, "Drugi procesi koriste potrebne datoteke",
                        radneKopije(bridge.workingCopies(), {inputxls, predlozakXls}));
    }
}

}  // namespace vetrano
