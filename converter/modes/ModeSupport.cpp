#include "modes/ModeSupport.h"

#include <exception>

#include "modes/OpisNeuspjeha.h"

namespace vetrano {

std::string obaveznaVrijednost(const CommandLine& args, const std::string& flag) {
    const auto value = args.value(flag);
    if (!value) throw ModeFailure("Nije zadana vrijednost zastavice " + flag);
    return *value;
}

std::optional<std::string> izlaznaPutanja(const CommandLine& args, const std::string& zadano) {
    const auto value = args.value("-o");
    if (!value || *value == zadano) return std::nullopt;
    return value;
}

void ukloniRadneDatoteke(office::FileSystem& files, const std::vector<std::string>& names) {
    std::exception_ptr first;
    for (const std::string& name : names) {
        try {
            if (files.exists(name)) files.remove(name);
        } catch (const std::exception&) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void prijaviNeuspjeh(Output& out, const std::exception& failure, const std::string& poruka,
                     const std::function<void()>& ukloniRadne, const std::string& porukaUklanjanja,
                     const std::vector<RadnaKopija>& kopije) {
    out.err(poruka);
    ispisiOpis(out, failure, kopije);
    ukloniNakonNeuspjeha(out, ukloniRadne, porukaUklanjanja);
}

void ukloniNakonNeuspjeha(Output& out, const std::function<void()>& ukloniRadne, const std::string& porukaUklanjanja) {
    try {
        ukloniRadne();
    } catch (const std::exception& again) {
        out.err(porukaUklanjanja);
        ispisiOpis(out, again);
    }
}

std::string imeDatoteke(const std::string& path) { return office::fromPath(office::toPath(path).filename()); }

std::vector<std::string> podijeliPopis(const std::string& value) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        pieces.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

}  // namespace vetrano
