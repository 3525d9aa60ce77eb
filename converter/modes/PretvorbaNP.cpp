#include "modes/PretvorbaNP.h"

#include "modes/IshodObrasca.h"
#include "modes/IzvjesceObrasca.h"
#include "modes/ModeSupport.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
#include "prijenos/Geometrija.h"
#include "prijenos/NpPrijenos.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

void PretvorbaNP::start(ModeContext& ctx) {
    Output& out = ctx.out;
    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out, profil, ctx.workingFolder);
    bridge.keepOriginalsIn(ctx.backup);

    try {
        prazanxls = obaveznaVrijednost(ctx.args, "-default");
        if (!ctx.files.exists(prazanxls)) {
            out.err("Datoteka PRAZAN OBRAZAC nije pronađena: " + prazanxls);
            throw NijePronadeno(prazanxls);
        }
    } catch (const std::exception&) {
        out.err("Ne postoji ulazna datoteka prazan obrazac (-default)");
        return;
    }
    try {
        inputxls = obaveznaVrijednost(ctx.args, "-in");
        if (!ctx.files.exists(inputxls)) {
            out.err("Datoteka PRETHODNO nije pronađena: " + inputxls);
            throw NijePronadeno(inputxls);
        }
    } catch (const std::exception&) {
        out.err("Ne postoji ulazna datoteka prethodne godine (-in)");
        return;
    }
    if (const auto o = izlaznaPutanja(ctx.args, profil.defaultOutput); o && izlazJeDrugiUlaz(ctx, *o, {"-default"}))
        return;
    if (const auto o = ctx.args.value("-o")) outputxls = *o;

    const auto ukloni = [&] {
        ukloniRadneDatoteke(ctx.files, {inputxlsxfilezakonverziju, outputxlsxfilezakonverziju, prazanxlsxfilezakonverziju});
    };
    IshodObrasca ishod{inputxls};
    std::optional<IzvjesceObrasca> izvjesce;
    try {
        if (ctx.args.has(kZastavicaIzvjesca)) izvjesce.emplace(ctx, profil, inputxls, prazanxls);
        const auto& copies = bridge.xlsTOxlsx({inputxls, prazanxls});
        inputxlsxfilezakonverziju = copies[0];
        prazanxlsxfilezakonverziju = copies[1];
        excelima = bridge.excelima();
        {
            const auto workbookNew = otvoriNp(prazanxlsxfilezakonverziju);
            const auto workbookOld = otvoriNp(inputxlsxfilezakonverziju);
            if (izvjesce) izvjesce->zapamtiPrazno(workbookNew->sheet("RefStr"));
            const std::vector<PrenesenRedak> redci =
                prenesiNpUNoviObrazac(*workbookOld, *workbookNew, NpPrijenos{true, false}, ctx.danas,
                                      ctx.args.value("-razdoblje"), out, outputxlsxfilezakonverziju);
            if (izvjesce) {
                izvjesce->prijenos(*workbookOld, *workbookNew, {geometrija::npBil(), geometrija::npPrras(true)}, redci,
                                   godinaNpObrasca(workbookOld->sheet("RefStr")));
            }
        }
        // A result that could not be delivered fails the run: the input stays,
        // and "SUCCESS" would tell the user a form was written that was not.
        isporuci(bridge, ishod, izvjesce, inputxls, izlaznaPutanja(ctx.args, profil.defaultOutput), out);
        ukloni();
        ispisiIshod(ishod, out);
    } catch (const RasporedSeRazlikuje& e) {
        out.err(opisRazlikeRasporeda(e, inputxls, prazanxls));
        ukloniNakonNeuspjeha(out, ukloni, "Drugi procesi koriste datoteke");
    } catch (const ObrazacJePrenesen&) {
        out.err(porukaObrazacJePrenesen(inputxls));
        ukloniNakonNeuspjeha(out, ukloni, "Drugi procesi koriste datoteke");
    } catch (const std::exception& e) {
        prijaviNeuspjeh(out, e, "Nije moguce citanje i zapisivanje datoteke", ukloni, "Drugi procesi koriste datoteke",
                        radneKopije(bridge.workingCopies(), {inputxls, prazanxls}));
    }
}

}  // namespace vetrano
