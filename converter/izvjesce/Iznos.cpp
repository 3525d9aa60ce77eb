/*
 * Renders amounts and counts as Croatian text and turns amounts into whole cents. Both
 * formatirajBroj and uCente take their digits from zaokruzi, so a printed amount and its cents
 * round the same way.
 */
#include "izvjesce/Iznos.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace vetrano::izvjesce {

namespace {

// The digits of the value rounded to `decimala` places, without its sign, and
// whether the rounded value is negative.
struct Zaokruzeno {
    std::string cijeli;
    std::string decimale;
    bool negativan = false;
};

Zaokruzeno zaokruzi(double broj, int decimala) {
    // Room for the largest double written out in full.
    char buffer[400];
    const auto printed =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(broj), std::chars_format::fixed, decimala);
    const std::string_view digits(buffer, printed.ptr - buffer);
    const std::size_t dot = digits.find('.');
    Zaokruzeno z;
    z.cijeli = std::string(digits.substr(0, dot));
    if (dot != std::string_view::npos) z.decimale = std::string(digits.substr(dot + 1));
    // A minus needs a digit other than zero: -0.004 at two places prints as 0.00 and counts as not
    // negative.
    z.negativan = std::signbit(broj) && digits.find_first_not_of("0.") != std::string_view::npos;
    return z;
}

}  // namespace

std::string formatirajBroj(double broj, int decimala) {
    if (!std::isfinite(broj)) return "neispravan broj";
    const Zaokruzeno z = zaokruzi(broj, decimala);
    std::string out = z.negativan ? "-" : "";
    for (std::size_t i = 0; i < z.cijeli.size(); ++i) {
        // A dot goes in where the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5.
        if (i > 0 && (z.cijeli.size() - i) % 3 == 0) out += '.';
        out += z.cijeli[i];
    }
    if (!z.decimale.empty()) out += "," + z.decimale;
    return out;
}

std::string formatirajIznos(double iznos) { return formatirajBroj(iznos, 2); }

std::int64_t uCente(double iznos) {
    if (!std::isfinite(iznos)) throw std::invalid_argument("an amount that is no finite number has no cents");
    const Zaokruzeno z = zaokruzi(iznos, 2);
    // Joining the digits avoids multiplying a binary fraction by 100: "1234" and "56" read as
    // 123456, "0" and "05" as 5.
    const std::string digits = z.cijeli + z.decimale;
    std::int64_t centi = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), centi);
    if (parsed.ec != std::errc()) throw std::out_of_range("the amount " + digits + " cents is too large to count");
    return z.negativan ? -centi : centi;
}

const char* oblikZaBroj(std::uint64_t broj, const char* jedan, const char* dva, const char* pet) {
    if (broj % 10 == 1 && broj % 100 != 11) return jedan;
    // 12 to 14 are kept out although they end in 2 to 4, so 12 and 112 take the last form while 22
    // takes this one.
    if (broj % 10 >= 2 && broj % 10 <= 4 && (broj % 100 < 12 || broj % 100 > 14)) return dva;
    return pet;
}

std::string opisCenti(std::int64_t centi) {
    // Negating as unsigned also works for the smallest int64, whose positive counterpart does not
    // fit the signed type.
    const std::uint64_t n = centi < 0 ? 0 - static_cast<std::uint64_t>(centi) : static_cast<std::uint64_t>(centi);
    return (centi < 0   ? "-"
            : centi > 0 ? "+"
                        : "") +
           std::to_string(n) + " " + oblikZaBroj(n, "cent", "centa", "centi");
}

}  // namespace vetrano::izvjesce
