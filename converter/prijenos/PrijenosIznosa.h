#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/Output.h"
#include "records/SheetZaPopunjavanje.h"
#include "workbook/Workbook.h"

namespace vetrano {

// Last year's form and the new one name different AOP lines on some row, so a
// row-for-row carry would put amounts on the wrong lines. what() is the line
// that tells the user where.
class RasporedSeRazlikuje : public std::runtime_error {
public:
    explicit RasporedSeRazlikuje(const RazlikaRasporeda& razlika);
    const RazlikaRasporeda& razlika() const { return razlika_; }

private:
    RazlikaRasporeda razlika_;
};

// Compares the AOP marks of every walked row of every amount sheet before
// anything is written; throws RasporedSeRazlikuje at the first difference.
void provjeriRaspored(const std::vector<SheetZaPopunjavanje>& listovi, workbook::Workbook& stari, workbook::Workbook& novi);

// Last year's form holds no amount in the current-year column of any amount
// sheet, while its previous-year column holds amounts: it looks carried over
// already (say by an earlier run that replaced it in place), and carrying it
// again would empty the previous year. what() is empty: the mode names the
// user's file in its line.
class ObrazacJePrenesen : public std::runtime_error {
public:
    ObrazacJePrenesen() : std::runtime_error("") {}
};

// Throws ObrazacJePrenesen, before anything is written, when last year's
// form has nothing to carry.
void provjeriImaLiStoPrenijeti(const std::vector<SheetZaPopunjavanje>& listovi, workbook::Workbook& stari);

// The error line for such a form.
std::string porukaObrazacJePrenesen(const std::string& obrazac);

// The currency of last year's amounts by the form's report year, told once
// per form: euro from 2023 on, kuna before; a form without a readable year is
// taken to hold kuna.
ValutaObrasca valutaZaGodinu(const std::optional<std::int64_t>& godina, Output& out);
// The same rule without the line.
ValutaObrasca valutaGodine(const std::optional<std::int64_t>& godina);

}  // namespace vetrano
