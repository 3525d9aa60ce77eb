/*
 * Holds the fixed layout of each amount sheet as constant data and hands it out wrapped in
 * SheetZaPopunjavanje objects. The carry-over code walks the rows from prvi_red to zadnji_red of
 * such an object and reads each row's AOP mark in aop_column. A layout must match the real form
 * row for row, so a form with inserted or removed lines needs its own constant, as the two GFI
 * generations have.
 */
#include "prijenos/Geometrija.h"

namespace vetrano::geometrija {

namespace {
// The numbers in formule_red are AOP marks, not sheet rows, although the name suggests rows: the
// RDG list below starts at 127 while its last row is 113.
const RasporedListe kGfiBilanca{.sheet_name = "Bilanca", .prvi_red = 9, .zadnji_red = 135, .aop_column = 7, .pomak = 2,
                                .formule_red = {2,  3,  10, 20, 31, 37, 38, 45,  46,  53,          65,
                                                67, 70, 77, 83, 86, 90, 97, 109, 125, kPraznaOznaka}};
const RasporedListe kGfiRdg{.sheet_name = "RDG", .prvi_red = 8, .zadnji_red = 113, .aop_column = 7, .pomak = 2,
                            .formule_red = {127, 133, 135, 139, 145, 148, 156, 167, 179, 180, 181, 182,
                                            183, 185, 186, 187, 188, 192, 193, 194, 195, 196, 197, 198,
                                            199, 200, 201, 205, 206, 213, 223, 224, 225, kPraznaOznaka}};
const RasporedListe kGfiDodatni{.sheet_name = "Dodatni", .prvi_red = 9, .zadnji_red = 88, .aop_column = 8, .pomak = 1,
                                .formule_red = {288, kPraznaOznaka}};

// Two rows shorter than the current Bilanca (9 to 133 against 9 to 135), so marks from 81 on lie
// two lower than their current counterparts, such as 81 for 83, and the RDG sums start at 125
// instead of 127.
const RasporedListe kGfiStariBilanca{
    .sheet_name = "Bilanca", .prvi_red = 9, .zadnji_red = 133, .aop_column = 7, .pomak = 2,
    .formule_red = {2, 3, 10, 20, 31, 37, 38, 45, 46, 53, 65, 67, 70, 77, 81, 84, 88, 95, 107, 123, kPraznaOznaka}};
const RasporedListe kGfiStariRdg{.sheet_name = "RDG", .prvi_red = 8, .zadnji_red = 105, .aop_column = 7, .pomak = 2,
                                 .formule_red = {125, 131, 133, 137, 143, 146, 154, 165, 177, 178, 179,
                                                 180, 181, 183, 185, 186, 190, 191, 192, 193, 194, 195,
                                                 196, 197, 198, 199, 203, 213, 214, 215, kPraznaOznaka}};
const RasporedListe kGfiStariDodatni{
    .sheet_name = "Dodatni", .prvi_red = 9, .zadnji_red = 88, .aop_column = 8, .pomak = 1,
    .formule_red = {278, kPraznaOznaka}};

// In the NP form the marks start again at 1 on each sheet, so a mark names a line only together
// with its sheet.
const RasporedListe kNpBil{
    .sheet_name = "BIL", .prvi_red = 19, .zadnji_red = 222, .aop_column = 9, .pomak = 1,
    .formule_red = {1,   2,   3,   4,   8,   18,  19,  23,  31,  34,  39,  42,  47,  48,  51,  55,  59,  64,  65,  70,
                    74,  75,  76,  83,  84,  89,  95,  100, 105, 106, 109, 112, 115, 118, 121, 125, 126, 129, 133, 137,
                    142, 145, 146, 147, 148, 156, 164, 170, 174, 175, 178, 182, 183, 186, 190, 192, 195, 196, 202,
                    kPraznaOznaka}};
const RasporedListe kNpPrras{.sheet_name = "PRRAS", .prvi_red = 19, .zadnji_red = 194, .aop_column = 9, .pomak = 1,
                             .formule_red = {1,   2,   5,   8,   11,  12,  21,  24,  25,  30,  33,  37,
                                             40,  41,  45,  49,  54,  55,  56,  62,  67,  68,  72,  77,
                                             82,  87,  97,  102, 109, 111, 115, 120, 121, 125, 128, 129,
                                             134, 139, 146, 147, 148, 149, 150, 154, 155, 159, 171, kPraznaOznaka}};
}  // namespace

SheetZaPopunjavanje gfiBilanca() { return SheetZaPopunjavanje(kGfiBilanca); }
SheetZaPopunjavanje gfiRdg() { return SheetZaPopunjavanje(kGfiRdg); }
SheetZaPopunjavanje gfiDodatni() { return SheetZaPopunjavanje(kGfiDodatni); }
// This order is also the order in which differences are looked for and carried rows are returned.
std::vector<SheetZaPopunjavanje> gfiListovi() { return {gfiBilanca(), gfiRdg(), gfiDodatni()}; }

SheetZaPopunjavanje gfiStariBilanca() { return SheetZaPopunjavanje(kGfiStariBilanca); }
SheetZaPopunjavanje gfiStariRdg() { return SheetZaPopunjavanje(kGfiStariRdg); }
SheetZaPopunjavanje gfiStariDodatni() { return SheetZaPopunjavanje(kGfiStariDodatni); }

SheetZaPopunjavanje npBil() { return SheetZaPopunjavanje(kNpBil); }
SheetZaPopunjavanje npPrras(bool prenesiBezKonverzije) {
    // The change is made on a copy, because the constant serves both kinds of conversion. Marks
    // 160 to 163 are not in the sum list, so they are still carried, just not converted.
    RasporedListe prras = kNpPrras;
    if (prenesiBezKonverzije) prras.aop_ignore_EUR_conversion = {160, 161, 162, 163};
    return SheetZaPopunjavanje(std::move(prras));
}

}  // namespace vetrano::geometrija
