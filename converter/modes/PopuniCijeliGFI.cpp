#include "modes/PopuniCijeliGFI.h"

#include <optional>

#include "modes/Geometrija.h"
#include "modes/ModeSupport.h"
#include "office/FormatBridge.h"
#include "text/Text.h"

namespace vetrano {

namespace {
// The command line from its fourth token on, as the log shows it: ['-default', 'C:\\obrazac.xls', ...].
std::string prikaziArgumente(const std::vector<std::string>& tokens) {
    std::string shown = "[";
    for (std::size_t i = 3; i < tokens.size(); ++i) {
        if (i > 3) shown += ", ";
        shown += '\'';
        for (char ch : tokens[i]) {
            if (ch == '\\') shown += '\\';
            shown += ch;
        }
        shown += '\'';
    }
    return shown + "]";
}

void upisiRefStr(const std::vector<SkupinaOpis>& skupine, xlsx::Worksheet& refStr) {
    for (const SkupinaOpis& skupina : skupine) {
        for (const CustomZapisOpis& zapis : skupina.listaCustomZapis) {
            if (zapis.value.kind() == xlsx::CellValue::Kind::Text) {
                refStr.set(zapis.position, xlsx::CellValue::text(std::string(text::trim(zapis.value.asText()))));
            } else {
                refStr.set(zapis.position, zapis.value);
            }
        }
    }
}

struct IzvorAOP {
    const char* flag;
    const char* nijePronadena;  // the error line of a missing file, the path appended when it ends in ": "
    const char* iznimka;
};
}  // namespace

void PopuniCijeliGFI::start(ModeContext& ctx) {
    Output& out = ctx.out;
    office::FormatBridge bridge(ctx.office, ctx.libreOffice, ctx.files, out,
                                samoTekuca_ ? office::BridgeProfile::popuniCijeliGFIUzPrethodno()
                                            : office::BridgeProfile::popuniCijeliGFI());
    out.line(prikaziArgumente(ctx.args.tokens()));

    std::optional<xlsx::Workbook> workbook;
    try {
        inputxls = obaveznaVrijednost(ctx.args, samoTekuca_ ? "-in" : "-default");
        inputxlsxfilezakonverziju = bridge.xlsTOxlsx({inputxls})[0];
        excelima = bridge.excelima();
        workbook = xlsx::Workbook::open(inputxlsxfilezakonverziju);
        if (!samoTekuca_) workbook->sheet("RefStr");
        for (const char* sheet : {"Bilanca", "RDG", "Dodatni"}) workbook->sheet(sheet);
    } catch (const std::exception&) {
        out.err("Ne postoji ulazna datoteka");
        return;
    }

    if (!samoTekuca_) {
        try {
            refstrfile = obaveznaVrijednost(ctx.args, "-rs");
            if (!ctx.files.exists(refstrfile)) {
                out.err("Datoteka REFSTR nije pronadena: " + refstrfile);
                out.line("RefStr not found");
            } else {
                lista_skupina = citajRefStrPodatke(refstrfile, out);
                upisiRefStr(lista_skupina, workbook->sheet("RefStr"));
            }
        } catch (const std::exception&) {
            out.line("RefStr not found");
        }
    }

    const IzvorAOP izvori[] = {
        {"-bil", "Datoteka BILANCA nije pronadena:", "Bilanca exception"},
        {"-rdg", "Datoteka RDG nije pronadena: ", "RDG exception"},
        {"-dodatni", "Datoteka DODATNO nije pronadena: ", "Dodatno exception"},
    };
    std::string* putanje[] = {&bilancafile, &rdgfile, &dodatnifile};
    for (int i = 0; i < 3; ++i) {
        const IzvorAOP& izvor = izvori[i];
        try {
            std::string& putanja = *putanje[i];
            putanja = obaveznaVrijednost(ctx.args, izvor.flag);
            if (!ctx.files.exists(putanja)) {
                const std::string poruka = izvor.nijePronadena;
                out.err(poruka.back() == ' ' ? poruka + putanja : poruka);
                throw ModeFailure("");
            }
            SheetZaPopunjavanje filler = i == 0   ? (samoTekuca_ ? geometrija::gfiBilanca() : geometrija::gfiBilancaPopuni())
                                         : i == 1 ? geometrija::gfiRdg()
                                                  : geometrija::gfiDodatni();
            filler.dodajZapise(putanja, out);
            xlsx::Worksheet& sheet = workbook->sheet(filler.sheet_name);
            if (samoTekuca_) {
                filler.zapisiExcelSamoTekuce(sheet, out);
            } else {
                filler.zapisiExcel(sheet, out);
            }
        } catch (const std::exception& e) {
            out.line(izvor.iznimka);
            out.line(e.what());
        }
    }

    std::optional<std::string> izlaz;
    if (const auto o = ctx.args.value("-o")) {
        outputxls = *o;
        izlaz = izlaznaPutanja(ctx.args, "popuniGFIoutput.xls");
    } else {
        const std::string opis = "Nije zadana vrijednost zastavice -o";
        if (samoTekuca_) {
            out.err("Nije odabrana izlazna putanja");
        } else {
            out.line("Nije odabrana izlazna putanja");
        }
        out.line(opis);
    }

    const auto ukloni = [&] { ukloniRadneDatoteke(ctx.files, {inputxlsxfilezakonverziju, outputxlsxfilezakonverziju}); };
    try {
        workbook->save(outputxlsxfilezakonverziju);
        workbook.reset();
        bridge.xlsxTOxls(inputxls, izlaz);
        out.line("SUCCESS");
        ukloni();
    } catch (const std::exception& e) {
        out.err("Nije moguce citanje i zapisivanje datoteke ");
        out.line(e.what());
        try {
            ukloni();
        } catch (const std::exception& again) {
            out.err("Drugi procesi koriste potrebne datoteke");
            out.line(again.what());
        }
    }
}

}  // namespace vetrano
