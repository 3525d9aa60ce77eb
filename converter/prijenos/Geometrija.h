#pragma once

#include "records/SheetZaPopunjavanje.h"

namespace vetrano::geometrija {

// Where the AOP lines of each amount sheet lie, form by form. The sum-line
// marks are never written; each list also holds the empty value, so a row
// without a mark is skipped like a sum.

// Filling a blank GFI form ("popuni"): Bilanca down to row 135.
SheetZaPopunjavanje gfiBilancaPopuni();
// Filling the current year and converting ("popuniUzPrethodno", "pretvoriGFI"): Bilanca down to row 133.
SheetZaPopunjavanje gfiBilanca();
SheetZaPopunjavanje gfiRdg();
SheetZaPopunjavanje gfiDodatni();

// The older GFI layout that the in-place year shift ("test") works on.
SheetZaPopunjavanje gfiStariBilanca();
SheetZaPopunjavanje gfiStariRdg();
SheetZaPopunjavanje gfiStariDodatni();

SheetZaPopunjavanje npBil();
// The single-form conversion carries PRRAS marks 160 to 163 without converting
// them; the batch converts them like every other mark.
SheetZaPopunjavanje npPrras(bool prenesiBezKonverzije);

}  // namespace vetrano::geometrija
