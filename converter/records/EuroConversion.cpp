#include "records/EuroConversion.h"

#include <charconv>
#include <cmath>

namespace vetrano {

double pretvoriUEure(double kune) {
    const double quotient = kune / kTecajKunaZaEuro;
    if (!std::isfinite(quotient)) return quotient;
    // Fixed-precision to_chars rounds the exact binary value, ties to even,
    // so no intermediate multiplication can shift a cent.
    char buffer[400];
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, quotient, std::chars_format::fixed, 2);
    double euros = 0;
    std::from_chars(buffer, printed.ptr, euros);
    return euros == 0 ? 0.0 : euros;
}

}  // namespace vetrano
