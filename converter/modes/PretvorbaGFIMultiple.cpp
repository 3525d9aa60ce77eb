#include "modes/PretvorbaGFIMultiple.h"

#include "modes/IzvjesceObrasca.h"
#include "modes/ModeSupport.h"
#include "modes/OpisNeuspjeha.h"
#include "office/FormatBridge.h"
#include "prijenos/GfiPrijenos.h"
#include "prijenos/Geometrija.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

void PretvorbaGFIMultiple::start(ModeContext& ctx) {
    Output& out = ctx.out;
    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out, profil, ctx.workingFolder);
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

    // Whether the office application can be used is decided once for the
    // whole list; the forms then each obtain it, and it ends after the list.
    excelima = false;
    try {
        std::unique_ptr<office::OfficeAutomation> excel = ctx.office.obtain();
        excel->setDisplayAlerts(false);
        excelima = true;
        bridge.setExcelima(true);
        for (const std::string& path : inputxlslist) ishodi.push_back(convertOne(ctx, bridge, path));
        excel->quit();
    } catch (const std::exception&) {
        out.err("Ne mogu pokrenuti Excel");
    }
    if (!excelima) {
        for (const std::string& path : inputxlslist) ishodi.push_back(convertOne(ctx, bridge, path));
    }
    if (ctx.args.has(kZastavicaIzvjesca)) zapisiKazalo(ctx, mapaKazala(outputfolder, inputxlslist), stavkeKazala);
    if (ispisiIshodPopisa(ishodi, out)) out.line("SUCCESS");
}

IshodObrasca PretvorbaGFIMultiple::convertOne(ModeContext& ctx, office::FormatBridge& bridge,
                                              const std::string& filepath) {
    Output& out = ctx.out;
    IshodObrasca ishod{filepath};
    std::optional<IzvjesceObrasca> izvjesce;
    try {
        inputxls = filepath;
        if (!ctx.files.exists(inputxls)) {
            out.err("Datoteka " + inputxls + " nije pronadena: " + inputxls);
            throw NijePronadeno(inputxls);
        }
        if (ctx.args.has(kZastavicaIzvjesca)) izvjesce.emplace(ctx, profil, inputxls, predlozakXls);
        const auto& copies = bridge.xlsTOxlsx({inputxls, predlozakXls});
        for (const std::string& copy : copies) {
            if (!ctx.files.exists(copy)) throw NijePronadeno(copy);
        }
        GfiObrasci obrasci = GfiObrasci::otvori(copies[0], copies[1]);

        const std::vector<std::string> radne = {copies[0], outputxlsxfilezakonverziju, copies[1]};
        try {
            if (izvjesce) izvjesce->zapamtiPrazno(obrasci.workbookPrazno.sheet("RefStr"));
            const std::vector<PrenesenRedak> redci = prenesiGfiUNoviObrazac(obrasci, out, outputxlsxfilezakonverziju);
            if (izvjesce) {
                izvjesce->prijenos(obrasci.workbook, obrasci.workbookPrazno, geometrija::gfiListovi(), redci,
                                   godinaGfiObrasca(obrasci.workbook.sheet("RefStr")));
            }
            ishod.isporuka = bridge.xlsxTOxls(inputxls, outputfolder);
            if (izvjesce) ishod.razlikeUProvjeri = !izvjesce->zavrsi(*ishod.isporuka);
            ukloniRadneDatoteke(ctx.files, radne);
        } catch (const RasporedSeRazlikuje& e) {
            ishod.neuspjeh = e.what();
            out.err(e.what());
            ukloniNakonNeuspjeha(out, [&] { ukloniRadneDatoteke(ctx.files, radne); }, "Drugi procesi koriste potrebne datoteke");
        } catch (const std::exception& e) {
            ishod.neuspjeh = opisNeuspjeha(e);
            prijaviNeuspjeh(
                out, e, "Nije moguce Citanje i zapisivanje datoteke", [&] { ukloniRadneDatoteke(ctx.files, radne); },
                "Drugi procesi koriste potrebne datoteke");
        }
    } catch (const NijePronadeno&) {
        ishod.neuspjeh = "Nije pronadena datoteka: " + inputxls;
        out.err(*ishod.neuspjeh);
    } catch (const std::exception& e) {
        ishod.neuspjeh = opisNeuspjeha(e);
        out.err(opisNeuspjeha(e));
    }
    if (ctx.args.has(kZastavicaIzvjesca)) {
        stavkeKazala.push_back(stavkaKazala(ctx, ishod, izvjesce ? izvjesce->putanjaIzvjesca() : std::string()));
    }
    return ishod;
}

}  // namespace vetrano
