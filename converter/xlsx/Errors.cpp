#include "xlsx/Errors.h"

namespace xlsx {

std::string Location::describe() const {
    std::string out = file;
    if (!sheet.empty()) {
        if (!out.empty()) out += ": ";
        out += "sheet '" + sheet + "'";
    }
    if (!cell.empty()) {
        if (!out.empty()) out += ", ";
        out += "cell " + cell;
    }
    return out;
}

namespace {
std::string compose(const std::string& message, const Location& where) {
    const std::string place = where.describe();
    return place.empty() ? message : place + ": " + message;
}
}  // namespace

Error::Error(const std::string& message, Location where)
    : std::runtime_error(compose(message, where)), message_(message), where_(std::move(where)) {}

}  // namespace xlsx
