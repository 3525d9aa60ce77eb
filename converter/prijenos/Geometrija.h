#pragma once

#include <vector>

#include "records/SheetZaPopunjavanje.h"

namespace vetrano::geometrija {

// Where the AOP lines of each amount sheet lie, form by form. The sum-line
// marks are never written; each list also holds the empty value, so a row
// without a mark is skipped like a sum.

// The current GFI layout, which every fill and every carry-over walks whole.
SheetZaPopunjavanje gfiBilanca();
SheetZaPopunjavanje gfiRdg();
SheetZaPopunjavanje gfiDodatni();
// Its three amount sheets, in the order the modes walk them.
std::vector<SheetZaPopunjavanje> gfiListovi();

// The older GFI layout that the in-place year shift ("test") works on.
SheetZaPopunjavanje gfiStariBilanca();
SheetZaPopunjavanje gfiStariRdg();
SheetZaPopunjavanje gfiStariDodatni();

SheetZaPopunjavanje npBil();
// The single-form conversion carries PRRAS marks 160 to 163 without converting
// them; the batch converts them like every other mark.
SheetZaPopunjavanje npPrras(bool prenesiBezKonverzije);

}  // namespace vetrano::geometrija
