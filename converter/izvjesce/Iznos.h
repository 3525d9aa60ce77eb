#pragma once

#include <cstdint>
#include <string>

namespace vetrano::izvjesce {

// A number as Croatian documents write it: thousands dots and a decimal comma
// (1.234,56), a leading "-" when negative, rounded on the exact value of the
// double with ties to the even digit, the rounding of the euro conversion. A
// value that rounds to zero shows no sign.
std::string formatirajBroj(double broj, int decimala);

// An amount to the cent: formatirajBroj(iznos, 2).
std::string formatirajIznos(double iznos);

// The amount in whole cents, rounded as formatirajIznos shows it.
std::int64_t uCente(double iznos);

// The word form that goes with a count in Croatian: 1, 21 "cent"; 2-4, 22
// "centa"; 5-20, 25 "centi".
const char* oblikZaBroj(std::uint64_t broj, const char* jedan, const char* dva, const char* pet);

// A signed count of cents in words: "+1 cent", "-3 centa", "+12 centi".
std::string opisCenti(std::int64_t centi);

}  // namespace vetrano::izvjesce
