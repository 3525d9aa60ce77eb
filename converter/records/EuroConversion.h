#pragma once

namespace vetrano {

inline constexpr double kTecajKunaZaEuro = 7.5345;

// Kuna to euro at the fixed rate, rounded to cents on the exact value of the
// double quotient, an exact tie going to the even cent.
double pretvoriUEure(double kune);

}  // namespace vetrano
