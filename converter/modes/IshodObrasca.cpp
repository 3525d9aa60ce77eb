#include "modes/IshodObrasca.h"

namespace vetrano {

void ispisiIshod(const IshodObrasca& ishod, Output& out) {
    if (ishod.uspio()) {
        out.line("SUCCESS");
    } else if (ishod.isporucen() && !ishod.neuspjeh && ishod.nepotpun) {
        out.err("Obrazac je spremljen, ali nije potpuno popunjen: provjerite poruke iznad");
    }
}

bool ispisiIshodPopisa(const std::vector<IshodObrasca>& ishodi, Output& out) {
    std::size_t konvertirano = 0;
    std::vector<std::string> nisu;
    for (const IshodObrasca& ishod : ishodi) {
        if (ishod.konvertiran()) {
            ++konvertirano;
        } else {
            nisu.push_back(ishod.ulaz);
        }
    }
    out.line("Konvertirano " + std::to_string(konvertirano) + " od " + std::to_string(ishodi.size()) + " obrazaca");
    if (!nisu.empty()) {
        std::string imena = nisu.front();
        for (std::size_t i = 1; i < nisu.size(); ++i) imena += ", " + nisu[i];
        out.err("Nisu konvertirani: " + imena);
    }
    return !ishodi.empty() && konvertirano == ishodi.size();
}

}  // namespace vetrano
