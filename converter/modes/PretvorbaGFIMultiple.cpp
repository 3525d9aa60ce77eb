#include "modes/PretvorbaGFIMultiple.h"

#include "contract/ConverterLines.h"

#include "modes/IzvjesceObrasca.h"
#include "modes/ModeSupport.h"
#include "modes/ObradaPopisa.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
#include "office/OfficeInstances.h"
#include "prijenos/GfiPrijenos.h"
#include "prijenos/Geometrija.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

void PretvorbaGFIMultiple::start(ModeContext& ctx) {
    Output& out = ctx.out;
    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out, profil, ctx.workingFolder);
    bridge.keepOriginalsIn(ctx.backup);
    try {
        inputxlslist = podijeliPopis(obaveznaVrijednost(ctx.args, "-in"));
        outputfolder = ctx.args.value("-o");
        predlozakXls = obaveznaVrijednost(ctx.args, "-default");
        if (!ctx.files.exists(predlozakXls)) {
            out.err("Datoteka OBRAZAC nije pronadena: " + predlozakXls);
            throw NijePronadeno("");
        }
    } catch (const std::exception& e) {
        ispisiOpis(out, e);
        out.err("Ne postoji popis ulaznih datoteka / izlazni folder");
        return;
    }
    if (izlazPopisaJeDrugiUlaz(ctx, outputfolder, inputxlslist, predlozakXls)) return;

    std::size_t instanci = 1;
    try {
        instanci = brojInstanci(ctx.args, skupineIsteIsporuke(inputxlslist, outputfolder).size());
    } catch (const ModeFailure& e) {
        out.err(e.what());
        return;
    }
    // The workers' instances start while the run's own one is awaited.
    if (instanci > 1 && ctx.instances) ctx.instances->prepare(instanci);

    // Whether the office application can be used is decided once for the
    // whole list; the forms then each obtain it, and it ends after the list.
    excelima = false;
    try {
        std::unique_ptr<office::OfficeAutomation> excel = ctx.office.obtain();
        excel->setDisplayAlerts(false);
        excelima = true;
        bridge.setExcelima(true);
        pretvoriSve(ctx, bridge, instanci);
        excel->quit();
    } catch (const std::exception&) {
        out.err("Ne mogu pokrenuti Excel");
    }
    if (!excelima) pretvoriSve(ctx, bridge, 1);
    if (ctx.args.has(kZastavicaIzvjesca)) zapisiKazalo(ctx, mapaKazala(outputfolder, inputxlslist), stavkeKazala);
    if (ispisiIshodPopisa(ishodi, out)) out.line(contract::kSuccess);
}

void PretvorbaGFIMultiple::pretvoriSve(ModeContext& ctx, office::FormatBridge& bridge, std::size_t instanci) {
    auto pretvori = [this](ModeContext& radni, office::FormatBridge& most, const std::string& path) {
        return convertOne(radni, most, path);
    };
    pretvoriPopis(ctx, bridge, profil, inputxlslist, outputfolder, instanci, pretvori, ishodi, stavkeKazala);
    if (!ishodi.empty()) inputxls = ishodi.back().ulaz;
}

ObradenObrazac PretvorbaGFIMultiple::convertOne(ModeContext& ctx, office::FormatBridge& bridge,
                                                const std::string& filepath) const {
    Output& out = ctx.out;
    IshodObrasca ishod{filepath};
    std::optional<IzvjesceObrasca> izvjesce;
    try {
        if (!ctx.files.exists(filepath)) {
            out.err("Datoteka " + filepath + " nije pronadena: " + filepath);
            throw NijePronadeno(filepath);
        }
        if (ctx.args.has(kZastavicaIzvjesca)) izvjesce.emplace(ctx, profil, filepath, predlozakXls);
        std::vector<std::string> copies;
        for (const std::string& copy : bridge.xlsTOxlsx({filepath, predlozakXls})) {
            copies.push_back(bridge.forMode(copy));
            if (!ctx.files.exists(copies.back())) throw NijePronadeno(copies.back());
        }
        GfiObrasci obrasci = GfiObrasci::otvori(copies[0], copies[1]);

        const std::string rezultat = bridge.forMode(outputxlsxfilezakonverziju);
        const std::vector<std::string> radne = {copies[0], rezultat, copies[1]};
        try {
            if (izvjesce) izvjesce->zapamtiPrazno(obrasci.workbookPrazno->sheet("RefStr"));
            const std::vector<PrenesenRedak> redci = prenesiGfiUNoviObrazac(obrasci, out, rezultat);
            if (izvjesce) {
                izvjesce->prijenos(*obrasci.workbook, *obrasci.workbookPrazno, geometrija::gfiListovi(), redci,
                                   godinaGfiObrasca(obrasci.workbook->sheet("RefStr")));
            }
            isporuci(bridge, ishod, izvjesce, filepath, outputfolder, out);
            ukloniRadneDatoteke(ctx.files, radne);
        } catch (const RasporedSeRazlikuje& e) {
            ishod.neuspjeh = opisRazlikeRasporeda(e, filepath, predlozakXls);
            out.err(*ishod.neuspjeh);
            ukloniNakonNeuspjeha(out, [&] { ukloniRadneDatoteke(ctx.files, radne); }, "Drugi procesi koriste potrebne datoteke");
        } catch (const ObrazacJePrenesen&) {
            ishod.neuspjeh = porukaObrazacJePrenesen(filepath);
            out.err(*ishod.neuspjeh);
            ukloniNakonNeuspjeha(out, [&] { ukloniRadneDatoteke(ctx.files, radne); }, "Drugi procesi koriste potrebne datoteke");
        } catch (const std::exception& e) {
            const std::vector<RadnaKopija> kopije = radneKopije(bridge.workingCopies(), {filepath, predlozakXls});
            ishod.neuspjeh = opisNeuspjeha(e, kopije);
            prijaviNeuspjeh(
                out, e, "Nije moguce Citanje i zapisivanje datoteke", [&] { ukloniRadneDatoteke(ctx.files, radne); },
                "Drugi procesi koriste potrebne datoteke", kopije);
        }
    } catch (const NijePronadeno&) {
        ishod.neuspjeh = ctx.files.exists(filepath) ? "Datoteka " + filepath + " nije pretvorena za obradu: razlog je u porukama iznad"
                                                    : "Nije pronadena datoteka: " + filepath;
        out.err(*ishod.neuspjeh);
    } catch (const std::exception& e) {
        ishod.neuspjeh = opisNeuspjeha(e, radneKopije(bridge.workingCopies(), {filepath, predlozakXls}));
        out.err(*ishod.neuspjeh);
    }
    ObradenObrazac obraden{std::move(ishod), std::nullopt};
    if (ctx.args.has(kZastavicaIzvjesca)) {
        obraden.stavka = stavkaKazala(ctx, obraden.ishod, izvjesce ? izvjesce->putanjaIzvjesca() : std::string());
    }
    return obraden;
}

}  // namespace vetrano
