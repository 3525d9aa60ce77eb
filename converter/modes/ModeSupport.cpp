/*
 * Gives the modes their shared steps: reading flags, refusing an output that would overwrite an
 * input, and reporting a failure together with its cleanup. The overwrite checks only print and
 * return true, so a caller has to run them before it writes and stop on true. The failure
 * reporters catch a failed removal and print it after the first cause, so the second failure does
 * not replace the first.
 */
#include "modes/ModeSupport.h"

#include <exception>
#include <filesystem>
#include <map>

#include "modes/OpisNeuspjeha.h"

namespace vetrano {

std::string obaveznaVrijednost(const CommandLine& args, const std::string& flag) {
    // Only an absent value throws; one that is present but empty is returned as it is.
    const auto value = args.value(flag);
    if (!value) throw ModeFailure("Nije zadana vrijednost zastavice " + flag);
    return *value;
}

std::optional<std::string> izlaznaPutanja(const CommandLine& args, const std::string& zadano) {
    const auto value = args.value("-o");
    // The default is matched as text, so another spelling of the same path counts as a real
    // output.
    if (!value || *value == zadano) return std::nullopt;
    return value;
}

void ukloniRadneDatoteke(base::FileSystem& files, const std::vector<std::string>& names) {
    // Holds the first failure with its own type until the loop is done; later ones are dropped.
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

bool istaDatoteka(base::FileSystem& files, const std::string& a, const std::string& b) {
    // The error_code overloads report a path that cannot be examined without throwing; an error
    // from equivalent falls through to the comparison by path.
    std::error_code ec;
    if (std::filesystem::exists(base::toPath(a), ec) && std::filesystem::exists(base::toPath(b), ec)) {
        const bool same = std::filesystem::equivalent(base::toPath(a), base::toPath(b), ec);
        if (!ec) return same;
    }
    try {
        return files.absolute(a) == files.absolute(b);
    } catch (const std::exception&) {
        return a == b;
    }
}

namespace {
void prijaviIzlazJeUlaz(Output& out, const std::string& izlaz, const std::string& ulaz, const std::string& zastavica) {
    out.err("Izlazna datoteka " + izlaz + " je ulazna datoteka " + ulaz + " (" + zastavica +
            "): rezultat bi je prepisao, pa se ništa ne radi; odaberite drugu izlaznu datoteku");
}
}  // namespace

bool izlazJeDrugiUlaz(ModeContext& ctx, const std::string& izlaz, const std::vector<std::string>& zastavice) {
    if (izlaz.empty()) return false;
    for (const std::string& zastavica : zastavice) {
        const auto ulaz = ctx.args.value(zastavica);
        if (!ulaz || ulaz->empty() || !istaDatoteka(ctx.files, izlaz, *ulaz)) continue;
        prijaviIzlazJeUlaz(ctx.out, izlaz, *ulaz, zastavica);
        return true;
    }
    return false;
}

bool izlazPopisaJeDrugiUlaz(ModeContext& ctx, const std::optional<std::string>& izlaznaMapa,
                            const std::vector<std::string>& obrasci, const std::string& predlozak) {
    if (!izlaznaMapa || izlaznaMapa->empty()) return false;
    // A path that cannot be made absolute stands for itself, so one such entry does not end the
    // check.
    const auto apsolutna = [&](const std::string& path) {
        try {
            return ctx.files.absolute(path);
        } catch (const std::exception&) {
            return path;
        }
    };
    // A long list is compared by absolute paths, each made once.
    std::map<std::string, std::string> popis;
    // Spellings with one absolute path share an entry, so a form listed twice is not taken for
    // another form.
    for (const std::string& obrazac : obrasci)
        if (!obrazac.empty()) popis.emplace(apsolutna(obrazac), obrazac);
    for (const auto& [gdje, obrazac] : popis) {
        const std::string izlaz = base::fromPath(base::toPath(*izlaznaMapa) / base::toPath(obrazac).filename());
        if (istaDatoteka(ctx.files, izlaz, predlozak)) {
            prijaviIzlazJeUlaz(ctx.out, izlaz, predlozak, "-default");
            return true;
        }
        const auto drugi = popis.find(apsolutna(izlaz));
        // A result that lands on its own form is allowed. With output folder /b and forms /a/x.xls
        // and /b/x.xls, the first form's result is /b/x.xls, a key other than /a/x.xls, so the run
        // is refused.
        if (drugi != popis.end() && drugi->first != gdje) {
            prijaviIzlazJeUlaz(ctx.out, izlaz, drugi->second, "-in");
            return true;
        }
    }
    return false;
}

std::string imeDatoteke(const std::string& path) { return base::fromPath(base::toPath(path).filename()); }

std::vector<std::string> podijeliPopis(const std::string& value) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        // "a,,b" gives "a", "" and "b", and an empty value gives one empty piece, so the result
        // always has at least one.
        pieces.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

}  // namespace vetrano
