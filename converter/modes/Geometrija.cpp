/*
 * Holds the fixed layouts of the form sheets as data: for each sheet a name, its numbers and a
 * list of line marks, handed out ready made by small functions. The transfer code takes a layout
 * from here and carries a sheet by it, so a changed form means changed numbers here. The lists are
 * built at program start, so these functions must not be called from the initialiser of a global
 * in another source file.
 */
#include "modes/Geometrija.h"

namespace vetrano::geometrija {

namespace {
// Each list in this group runs upwards and ends with kPraznaOznaka; keep both when editing.
const std::vector<AopOznaka> kGfiBilancaSume = {2,  3,  10, 20, 31, 37, 38,  45,  46,  53,          65,
                                                67, 70, 77, 83, 86, 90, 97, 109, 125, kPraznaOznaka};
const std::vector<AopOznaka> kGfiRdgSume = {127, 133, 135, 139, 145, 148, 156, 167, 179, 180, 181, 182,
                                            183, 185, 186, 187, 188, 192, 193, 194, 195, 196, 197, 198,
                                            199, 200, 201, 205, 206, 213, 223, 224, 225, kPraznaOznaka};
const std::vector<AopOznaka> kGfiDodatniSume = {288, kPraznaOznaka};

// Equal to kGfiBilancaSume up to 77, then two lower: 83 there is 81 here, 125 there is 123.
const std::vector<AopOznaka> kGfiStariBilancaSume = {2,  3,  10, 20, 31, 37, 38, 45,  46,  53,          65,
                                                     67, 70, 77, 81, 84, 88, 95, 107, 123, kPraznaOznaka};
// No fixed offset leads from kGfiRdgSume to this list: 127 there matches 125 here, but 225 matches
// 215, and some marks have no partner. Edit the two separately.
const std::vector<AopOznaka> kGfiStariRdgSume = {125, 131, 133, 137, 143, 146, 154, 165, 177, 178, 179,
                                                 180, 181, 183, 185, 186, 190, 191, 192, 193, 194, 195,
                                                 196, 197, 198, 199, 203, 213, 214, 215, kPraznaOznaka};
const std::vector<AopOznaka> kGfiStariDodatniSume = {278, kPraznaOznaka};

const std::vector<AopOznaka> kNpBilSume = {
    1,   2,   3,   4,   8,   18,  19,  23,  31,  34,  39,  42,  47,  48,  51,  55,  59,  64,  65,  70,
    74,  75,  76,  83,  84,  89,  95,  100, 105, 106, 109, 112, 115, 118, 121, 125, 126, 129, 133, 137,
    142, 145, 146, 147, 148, 156, 164, 170, 174, 175, 178, 182, 183, 186, 190, 192, 195, 196, 202, kPraznaOznaka};
const std::vector<AopOznaka> kNpPrrasSume = {1,   2,   5,   8,   11,  12,  21,  24,  25,  30,  33,  37,
                                             40,  41,  45,  49,  54,  55,  56,  62,  67,  68,  72,  77,
                                             82,  87,  97,  102, 109, 111, 115, 120, 121, 125, 128, 129,
                                             134, 139, 146, 147, 148, 149, 150, 154, 155, 159, 171, kPraznaOznaka};
}  // namespace

// Differs from gfiBilanca() in the third number alone, 135 against 133.
SheetZaPopunjavanje gfiBilancaPopuni() { return {"Bilanca", 9, 135, kGfiBilancaSume, 7, 2}; }
SheetZaPopunjavanje gfiBilanca() { return {"Bilanca", 9, 133, kGfiBilancaSume, 7, 2}; }
SheetZaPopunjavanje gfiRdg() { return {"RDG", 8, 113, kGfiRdgSume, 7, 2}; }
SheetZaPopunjavanje gfiDodatni() { return {"Dodatni", 9, 88, kGfiDodatniSume, 8, 1}; }

SheetZaPopunjavanje gfiStariBilanca() { return {"Bilanca", 9, 133, kGfiStariBilancaSume, 7, 2}; }
SheetZaPopunjavanje gfiStariRdg() { return {"RDG", 8, 105, kGfiStariRdgSume, 7, 2}; }
SheetZaPopunjavanje gfiStariDodatni() { return {"Dodatni", 9, 88, kGfiStariDodatniSume, 8, 1}; }

SheetZaPopunjavanje npBil() { return {"BIL", 19, 222, kNpBilSume, 9, 1}; }
// With the flag set, the marks 160 to 163 go along as an extra list; without it that list is
// empty.
SheetZaPopunjavanje npPrras(bool prenesiBezKonverzije) {
    std::vector<AopOznaka> bezKonverzije;
    if (prenesiBezKonverzije) bezKonverzije = {160, 161, 162, 163};
    return {"PRRAS", 19, 194, kNpPrrasSume, 9, 1, bezKonverzije};
}

}  // namespace vetrano::geometrija
