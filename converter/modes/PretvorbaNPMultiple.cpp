#include "modes/PretvorbaNPMultiple.h"

#include "contract/ConverterLines.h"

#include "modes/IzvjesceObrasca.h"
#include "modes/ModeSupport.h"
#include "modes/ObradaPopisa.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
#include "office/OfficeInstances.h"
#include "prijenos/NpPrijenos.h"
#include "prijenos/Geometrija.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

namespace {
const char* const kDrugiProcesi = "Drugi procesi koriste datoteke, pokušajte ugasiti Excel u Task Manager-u";
}

void PretvorbaNPMultiple::ukloniRadne(ModeContext& ctx) {
    ukloniRadneDatoteke(ctx.files, {inputxlsxfilezakonverziju, outputxlsxfilezakonverziju, prazanxlsxfilezakonverziju});
}

void PretvorbaNPMultiple::start(ModeContext& ctx) {
    Output& out = ctx.out;
    // Working files of an earlier run go first; one that cannot go is held by
    // another process, and writing on would mix its content into this run's forms.
    try {
        ukloniRadne(ctx);
    } catch (const std::exception& e) {
        out.err(kDrugiProcesi);
        ispisiOpis(out, e);
        return;
    }

    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out, profil, ctx.workingFolder);
    bridge.keepOriginalsIn(ctx.backup);
    try {
        outputfolder = ctx.args.value("-o");
        prazanxls = obaveznaVrijednost(ctx.args, "-default");
        if (!ctx.files.exists(prazanxls)) {
            out.err("Datoteka PRAZAN OBRAZAC nije pronađena: " + prazanxls);
            throw NijePronadeno(prazanxls);
        }
        inputxlslist = podijeliPopis(obaveznaVrijednost(ctx.args, "-in"));
    } catch (const NijePronadeno&) {
        out.err("Ne postoji ulazna datoteka prazan obrazac (-default)");
        return;
    } catch (const std::exception& e) {
        out.err(opisNeuspjeha(e));
        return;
    }
    if (izlazPopisaJeDrugiUlaz(ctx, outputfolder, inputxlslist, prazanxls)) return;

    std::size_t instanci = 1;
    try {
        instanci = brojInstanci(ctx.args, skupineIsteIsporuke(inputxlslist, outputfolder).size());
    } catch (const ModeFailure& e) {
        out.err(e.what());
        return;
    }
    // The workers' instances start while the run's own one is awaited.
    if (instanci > 1 && ctx.instances) ctx.instances->prepare(instanci);

    excelima = false;
    bool sviKonvertirani = false;
    try {
        std::unique_ptr<office::OfficeAutomation> excel = ctx.office.obtain();
        excel->setDisplayAlerts(false);
        excelima = true;
        bridge.setExcelima(true);
        bridge.shareAutomation(excel.get());
        pretvoriSve(ctx, bridge, instanci);
        if (ctx.args.has(kZastavicaIzvjesca)) zapisiKazalo(ctx, mapaKazala(outputfolder, inputxlslist), stavkeKazala);
        sviKonvertirani = ispisiIshodPopisa(ishodi, out);
        bridge.shareAutomation(nullptr);
        excel->quit();
    } catch (const std::exception& e) {
        bridge.shareAutomation(nullptr);
        out.err("Ne mogu pokrenuti Excel: " + opisNeuspjeha(e));
        return;
    }
    if (sviKonvertirani) out.line(contract::kSuccess);
}

void PretvorbaNPMultiple::pretvoriSve(ModeContext& ctx, office::FormatBridge& bridge, std::size_t instanci) {
    auto pretvori = [this](ModeContext& radni, office::FormatBridge& most, const std::string& path) {
        return convertOne(radni, most, path);
    };
    pretvoriPopis(ctx, bridge, profil, inputxlslist, outputfolder, instanci, pretvori, ishodi, stavkeKazala);
    if (!ishodi.empty()) inputxls = ishodi.back().ulaz;
}

ObradenObrazac PretvorbaNPMultiple::convertOne(ModeContext& ctx, office::FormatBridge& bridge,
                                               const std::string& filepath) const {
    Output& out = ctx.out;
    IshodObrasca ishod{filepath};
    std::optional<IzvjesceObrasca> izvjesce;
    std::vector<std::string> radne = {bridge.forMode(inputxlsxfilezakonverziju), bridge.forMode(outputxlsxfilezakonverziju),
                                      bridge.forMode(prazanxlsxfilezakonverziju)};
    auto ukloniOveRadne = [&] { ukloniRadneDatoteke(ctx.files, radne); };
    try {
        if (ctx.args.has(kZastavicaIzvjesca)) izvjesce.emplace(ctx, profil, filepath, prazanxls);
        const auto& copies = bridge.xlsTOxlsx({filepath, prazanxls});
        radne[0] = bridge.forMode(copies[0]);
        radne[2] = bridge.forMode(copies[1]);
        {
            const auto workbookNew = otvoriNp(radne[2]);
            const auto workbookOld = otvoriNp(radne[0]);
            if (izvjesce) izvjesce->zapamtiPrazno(workbookNew->sheet("RefStr"));
            const std::vector<PrenesenRedak> redci =
                prenesiNpUNoviObrazac(*workbookOld, *workbookNew, NpPrijenos{false, true}, ctx.danas,
                                      ctx.args.value("-razdoblje"), out, radne[1]);
            if (izvjesce) {
                izvjesce->prijenos(*workbookOld, *workbookNew, {geometrija::npBil(), geometrija::npPrras(false)}, redci,
                                   godinaNpObrasca(workbookOld->sheet("RefStr")));
            }
        }
        isporuci(bridge, ishod, izvjesce, filepath, outputfolder, out);
        ukloniOveRadne();
    } catch (const RasporedSeRazlikuje& e) {
        ishod.neuspjeh = opisRazlikeRasporeda(e, filepath, prazanxls);
        out.err(*ishod.neuspjeh);
        ukloniNakonNeuspjeha(out, ukloniOveRadne, kDrugiProcesi);
    } catch (const ObrazacJePrenesen&) {
        ishod.neuspjeh = porukaObrazacJePrenesen(filepath);
        out.err(*ishod.neuspjeh);
        ukloniNakonNeuspjeha(out, ukloniOveRadne, kDrugiProcesi);
    } catch (const std::exception& e) {
        const std::vector<RadnaKopija> kopije = radneKopije(bridge.workingCopies(), {filepath, prazanxls});
        ishod.neuspjeh = opisNeuspjeha(e, kopije);
        prijaviNeuspjeh(out, e, "Nije moguce citanje i zapisivanje datoteke", ukloniOveRadne, kDrugiProcesi, kopije);
    }
    ObradenObrazac obraden{std::move(ishod), std::nullopt};
    if (ctx.args.has(kZastavicaIzvjesca)) {
        obraden.stavka = stavkaKazala(ctx, obraden.ishod, izvjesce ? izvjesce->putanjaIzvjesca() : std::string());
    }
    return obraden;
}

}  // namespace vetrano
