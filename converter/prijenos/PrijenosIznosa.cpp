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

void provjeriRaspored(const std::vector<SheetZaPopunjavanje>& listovi, xlsx::Workbook& stari, xlsx::Workbook& novi) {
    for (const SheetZaPopunjavanje& list : listovi) {
        if (const auto razlika = list.usporediRaspored(stari.sheet(list.sheet_name), novi.sheet(list.sheet_name))) {
            throw RasporedSeRazlikuje(*razlika);
        }
    }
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
