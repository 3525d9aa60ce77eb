#include "modes/PretvorbaNPMultiple.h"

#include "modes/IzvjesceObrasca.h"
#include "modes/ModeSupport.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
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

    excelima = false;
    bool sviKonvertirani = false;
    try {
        std::unique_ptr<office::OfficeAutomation> excel = ctx.office.obtain();
        excel->setDisplayAlerts(false);
        excelima = true;
        bridge.setExcelima(true);
        bridge.shareAutomation(excel.get());
        for (const std::string& path : inputxlslist) ishodi.push_back(convertOne(ctx, bridge, path));
        if (ctx.args.has(kZastavicaIzvjesca)) zapisiKazalo(ctx, mapaKazala(outputfolder, inputxlslist), stavkeKazala);
        sviKonvertirani = ispisiIshodPopisa(ishodi, out);
        bridge.shareAutomation(nullptr);
        excel->quit();
    } catch (const std::exception& e) {
        bridge.shareAutomation(nullptr);
        out.err("Ne mogu pokrenuti Excel: " + opisNeuspjeha(e));
        return;
    }
    if (sviKonvertirani) out.line("SUCCESS");
}

IshodObrasca PretvorbaNPMultiple::convertOne(ModeContext& ctx, office::FormatBridge& bridge,
                                             const std::string& filepath) {
    Output& out = ctx.out;
    IshodObrasca ishod{filepath};
    std::optional<IzvjesceObrasca> izvjesce;
    try {
        inputxls = filepath;
        if (ctx.args.has(kZastavicaIzvjesca)) izvjesce.emplace(ctx, profil, inputxls, prazanxls);
        const auto& copies = bridge.xlsTOxlsx({inputxls, prazanxls});
        inputxlsxfilezakonverziju = copies[0];
        prazanxlsxfilezakonverziju = copies[1];
        {
            xlsx::Workbook workbookNew = otvoriNp(prazanxlsxfilezakonverziju);
            xlsx::Workbook workbookOld = otvoriNp(inputxlsxfilezakonverziju);
            if (izvjesce) izvjesce->zapamtiPrazno(workbookNew.sheet("RefStr"));
            const std::vector<PrenesenRedak> redci =
                prenesiNpUNoviObrazac(workbookOld, workbookNew, NpPrijenos{false, true}, ctx.danas,
                                      ctx.args.value("-razdoblje"), out, outputxlsxfilezakonverziju);
            if (izvjesce) {
                izvjesce->prijenos(workbookOld, workbookNew, {geometrija::npBil(), geometrija::npPrras(false)}, redci,
                                   godinaNpObrasca(workbookOld.sheet("RefStr")));
            }
        }
        ishod.isporuka = bridge.xlsxTOxls(inputxls, outputfolder);
        if (izvjesce) ishod.razlikeUProvjeri = !izvjesce->zavrsi(*ishod.isporuka);
        ukloniRadne(ctx);
    } catch (const RasporedSeRazlikuje& e) {
        ishod.neuspjeh = e.what();
        out.err(e.what());
        ukloniNakonNeuspjeha(out, [&] { ukloniRadne(ctx); }, kDrugiProcesi);
    } catch (const std::exception& e) {
        ishod.neuspjeh = opisNeuspjeha(e);
        prijaviNeuspjeh(out, e, "Nije moguce citanje i zapisivanje datoteke", [&] { ukloniRadne(ctx); }, kDrugiProcesi);
    }
    if (ctx.args.has(kZastavicaIzvjesca)) {
        stavkeKazala.push_back(stavkaKazala(ctx, ishod, izvjesce ? izvjesce->putanjaIzvjesca() : std::string()));
    }
    return ishod;
}

}  // namespace vetrano
