#include "modes/NacinIzrade.h"

namespace vetrano {

std::optional<std::string> uredPreuzima(ModeContext& ctx, const std::string& obrazac, const std::string& razlog) {
    if (ctx.officeUnavailable) {
        if (const std::optional<std::string> uzrok = ctx.officeUnavailable()) {
            const std::string poruka = "Obrazac " + obrazac + " nije pretvoren: vlastiti pretvarač ga ne preuzima (" +
                                       razlog + "), a uredska aplikacija nije dostupna: " + *uzrok;
            ctx.out.err(poruka);
            return poruka;
        }
    }
    ctx.out.line("Obrazac " + obrazac + " pretvara uredska aplikacija: vlastiti pretvarač ga ne preuzima (" + razlog +
                 ")");
    return std::nullopt;
}

}  // namespace vetrano
