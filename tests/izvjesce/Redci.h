#pragma once

#include <optional>

#include "izvjesce/Izvjesce.h"

namespace izvjesce_test {

// A line of the report; its AOP mark is the row less eight, as on the GFI Bilanca.
inline vetrano::izvjesce::RedakIzvjesca linija(int red, std::optional<double> prosli, std::optional<double> preneseni) {
    vetrano::izvjesce::RedakIzvjesca r;
    r.red = red;
    r.aop = red - 8;
    r.prosli_iznos = prosli;
    r.preneseni_iznos = preneseni;
    return r;
}

// A sum line before its totals are computed.
inline vetrano::izvjesce::RedakIzvjesca zbrojniRedak(int red, std::optional<double> prosli) {
    vetrano::izvjesce::RedakIzvjesca r = linija(red, prosli, std::nullopt);
    r.zbrojni = true;
    return r;
}

}  // namespace izvjesce_test
