#include "prijenos/PrijenosIznosa.h"

#include <string>

namespace vetrano {

namespace {
std::string opisRazlike(const RazlikaRasporeda& r) {
    return "Obrasci nemaju isti raspored redaka: list " + r.sheet + ", red " + std::to_string(r.row) + ": AOP " +
           r.stara.toString() + " u starom, AOP " + r.nova.toString() + " u novom obrascu";
}
}  // namespace

RasporedSeRazlikuje::RasporedSeRazlikuje(const RazlikaRasporeda& razlika)
    : std::runtime_error(opisRazlike(razlika)), razlika_(razlika) {}

void provjeriRaspored(const std::vector<SheetZaPopunjavanje>& listovi, workbook::Workbook& stari, workbook::Workbook& novi) {
    for (const SheetZaPopunjavanje& list : listovi) {
        if (const auto razlika = list.usporediRaspored(stari.sheet(list.sheet_name), novi.sheet(list.sheet_name))) {
            throw RasporedSeRazlikuje(*razlika);
        }
    }
}

namespace {
// An amount the form itself holds; a sum line's formula result is none.
bool imaIznos(const workbook::Sheet& sheet, int row, int column) {
    const xlsx::CellValue value = sheet.cell(row, column);
    return value.kind() != xlsx::CellValue::Kind::Formula && value.isNumber();
}
}  // namespace

void provjeriImaLiStoPrenijeti(const std::vector<SheetZaPopunjavanje>& listovi, workbook::Workbook& stari) {
    bool prethodnaIma = false;
    for (const SheetZaPopunjavanje& list : listovi) {
        const workbook::Sheet& sheet = stari.sheet(list.sheet_name);
        for (int row = list.prvi_red; row <= list.zadnji_red; ++row) {
            if (sheet.cell(row, list.aop_column).result().isEmpty()) continue;
            if (imaIznos(sheet, row, list.tekuca_column)) return;
            prethodnaIma = prethodnaIma || imaIznos(sheet, row, list.prethodna_column);
        }
    }
    if (prethodnaIma) throw ObrazacJePrenesen();
}

std::string porukaObrazacJePrenesen(const std::string& obrazac) {
    return "Obrazac " + obrazac +
           " izgleda već prenesen u novu godinu: stupac tekuće godine nema nijednog iznosa, a stupac prethodne "
           "godine ima; obrazac nije promijenjen";
}

ValutaObrasca valutaGodine(const std::optional<std::int64_t>& godina) {
    return godina && *godina > 2022 ? ValutaObrasca::Euro : ValutaObrasca::Kuna;
}

ValutaObrasca valutaZaGodinu(const std::optional<std::int64_t>& godina, Output& out) {
    if (!godina) {
        out.line("Godina obrasca nije prepoznata: iznosi se preračunavaju iz kuna u eure");
        return ValutaObrasca::Kuna;
    }
    if (valutaGodine(godina) == ValutaObrasca::Kuna) return ValutaObrasca::Kuna;
    out.line("Obrazac za " + std::to_string(*godina) + ". godinu je u eurima: iznosi se prenose bez preračuna");
    return ValutaObrasca::Euro;
}

}  // namespace vetrano
