#include "modes/OpisNeuspjeha.h"

#include "modes/ModeSupport.h"
#include "office/UserMessage.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"
#include "records/RefStrOpis.h"
#include "xlsx/Errors.h"

namespace vetrano {

namespace {

std::string mjesto(const xlsx::Location& where) {
    std::string text = "Datoteka " + where.file;
    if (!where.sheet.empty()) text += ", list " + where.sheet;
    if (!where.cell.empty()) text += ", ćelija " + where.cell;
    return text;
}

}  // namespace

std::string opisNeuspjeha(const std::exception& failure) {
    // Told in Croatian where they arise.
    if (dynamic_cast<const ModeFailure*>(&failure) || dynamic_cast<const RasporedSeRazlikuje*>(&failure))
        return failure.what();
    if (const auto office = office::describeForUser(failure)) return *office;
    if (const auto* e = dynamic_cast<const xlsx::Error*>(&failure)) {
        const xlsx::Location& where = e->where();
        if (dynamic_cast<const xlsx::IoError*>(e)) return mjesto(where) + " se ne može pročitati ni zapisati";
        if (dynamic_cast<const xlsx::FormatError*>(e)) return mjesto(where) + " nije ispravna .xlsx radna knjiga";
        if (dynamic_cast<const xlsx::SheetNotFound*>(e)) return "Datoteka " + where.file + " nema list " + where.sheet;
        return mjesto(where) + ": sadržaj nije onakav kakav obrazac treba imati";
    }
    if (dynamic_cast<const PrijenosNemoguc*>(&failure))
        return std::string("Zaglavlje obrasca se ne može prenijeti u novu godinu: ") + failure.what();
    if (dynamic_cast<const RefStrNijeCitljiv*>(&failure) || dynamic_cast<const NedostajeVrijednost*>(&failure))
        return "Datoteka s podacima zaglavlja se ne može pročitati do kraja";
    return std::string("Neočekivana greška: ") + failure.what();
}

void ispisiOpis(Output& out, const std::exception& failure) {
    // A mode's own description is one of its lines already, and stays one.
    if (dynamic_cast<const ModeFailure*>(&failure)) {
        out.line(failure.what());
        return;
    }
    out.err(opisNeuspjeha(failure));
}

}  // namespace vetrano
