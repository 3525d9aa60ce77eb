#include "modes/PrijenosObrasca.h"

#include <memory>

#include "modes/IzvjesceObrasca.h"
#include "modes/ModeSupport.h"
#include "office/FormatBridge.h"
#include "prijenos/Geometrija.h"
#include "prijenos/GfiPrijenos.h"
#include "prijenos/NpPrijenos.h"
#include "prijenos/PrijenosIznosa.h"
#include "prijenos/RefStrPrijenos.h"

namespace vetrano {

namespace {

// Last year's form and the blank form, open from their working copies.
struct OtvoreniObrasci {
    std::unique_ptr<workbook::Workbook> prethodni;
    std::unique_ptr<workbook::Workbook> prazan;
};

OtvoreniObrasci otvori(VrstaObrasca vrsta, const std::string& prethodni, const std::string& prazan) {
    if (vrsta == VrstaObrasca::Gfi) {
        GfiObrasci obrasci = GfiObrasci::otvori(prethodni, prazan);
        return {std::move(obrasci.workbook), std::move(obrasci.workbookPrazno)};
    }
    // The blank form first, as its failure is the likelier one to tell.
    std::unique_ptr<workbook::Workbook> noviObrazac = otvoriNp(prazan);
    return {otvoriNp(prethodni), std::move(noviObrazac)};
}

// The carry of the opened forms into the working result `rezultat`, recorded
// in the report when the run writes one.
void prenesi(ModeContext& ctx, const NacinPrijenosa& nacin, OtvoreniObrasci& obrasci, const std::string& rezultat,
             std::optional<IzvjesceObrasca>& izvjesce) {
    if (izvjesce) izvjesce->zapamtiPrazno(obrasci.prazan->sheet("RefStr"));
    if (nacin.vrsta == VrstaObrasca::Gfi) {
        GfiObrasci gfi{std::move(obrasci.prethodni), std::move(obrasci.prazan)};
        const std::vector<PrenesenRedak> redci = prenesiGfiUNoviObrazac(gfi, ctx.out, rezultat);
        if (izvjesce) {
            izvjesce->prijenos(*gfi.workbook, *gfi.workbookPrazno, geometrija::gfiListovi(), redci,
                               godinaGfiObrasca(gfi.workbook->sheet("RefStr")));
        }
        return;
    }
    // A single form carries PRRAS 160 to 163 as they stand and keeps the blank
    // form's period; a folder job converts them and empties the period first.
    const bool jedan = !nacin.popis;
    const std::vector<PrenesenRedak> redci =
        prenesiNpUNoviObrazac(*obrasci.prethodni, *obrasci.prazan, NpPrijenos{jedan, !jedan}, ctx.danas,
                              ctx.args.value("-razdoblje"), ctx.out, rezultat);
    if (izvjesce) {
        izvjesce->prijenos(*obrasci.prethodni, *obrasci.prazan, {geometrija::npBil(), geometrija::npPrras(jedan)},
                           redci, godinaNpObrasca(obrasci.prethodni->sheet("RefStr")));
    }
}

}  // namespace

ObradenObrazac prenesiObrazac(ModeContext& ctx, office::FormatBridge& bridge, const NacinPrijenosa& nacin,
                              const std::string& prethodni, const std::string& prazan,
                              const std::optional<std::string>& izlaz) {
    Output& out = ctx.out;
    IshodObrasca ishod{prethodni};
    std::optional<IzvjesceObrasca> izvjesce;
    const office::BridgeProfile& profil = bridge.profile();
    std::vector<std::string> radne = {bridge.forMode(profil.workingCopies.at(0)), bridge.forMode(profil.workingResult),
                                      bridge.forMode(profil.workingCopies.at(1))};
    const auto ukloni = [&] { ukloniRadneDatoteke(ctx.files, radne); };
    const auto kopije = [&] { return radneKopije(bridge.workingCopies(), {prethodni, prazan}); };
    const bool pripremaJeOdvojena = static_cast<bool>(nacin.neuspjehPripreme);

    std::optional<OtvoreniObrasci> obrasci;
    const auto pripremi = [&] {
        if (nacin.trazi && !ctx.files.exists(prethodni)) {
            out.err("Datoteka " + prethodni + " nije pronadena: " + prethodni);
            throw NijePronadeno(prethodni);
        }
        if (ctx.args.has(kZastavicaIzvjesca)) izvjesce.emplace(ctx, profil, prethodni, prazan);
        const std::vector<std::string>& copies = bridge.xlsTOxlsx({prethodni, prazan});
        radne[0] = bridge.forMode(copies.at(0));
        radne[2] = bridge.forMode(copies.at(1));
        if (nacin.trazi) {
            for (const std::size_t i : {std::size_t{0}, std::size_t{2}})
                if (!ctx.files.exists(radne[i])) throw NijePronadeno(radne[i]);
        }
        obrasci = otvori(nacin.vrsta, radne[0], radne[2]);
    };

    bool pripremljen = !pripremaJeOdvojena;
    if (pripremaJeOdvojena) {
        try {
            pripremi();
            pripremljen = true;
        } catch (const std::exception& e) {
            nacin.neuspjehPripreme(ctx, e, ishod, kopije());
        }
    }
    if (pripremljen) {
        try {
            if (!pripremaJeOdvojena) pripremi();
            prenesi(ctx, nacin, *obrasci, radne[1], izvjesce);
            obrasci.reset();
            isporuci(bridge, ishod, izvjesce, prethodni, izlaz, out);
            if (!nacin.popis && nacin.ishodPrijeUklanjanja) ispisiIshod(ishod, out);
            ukloni();
            if (!nacin.popis && !nacin.ishodPrijeUklanjanja) ispisiIshod(ishod, out);
        } catch (const RasporedSeRazlikuje& e) {
            ishod.neuspjeh = opisRazlikeRasporeda(e, prethodni, prazan);
            out.err(*ishod.neuspjeh);
            ukloniNakonNeuspjeha(out, ukloni, nacin.porukaUklanjanja);
        } catch (const ObrazacJePrenesen&) {
            ishod.neuspjeh = porukaObrazacJePrenesen(prethodni);
            out.err(*ishod.neuspjeh);
            ukloniNakonNeuspjeha(out, ukloni, nacin.porukaUklanjanja);
        } catch (const std::exception& e) {
            ishod.neuspjeh = opisNeuspjeha(e, kopije());
            prijaviNeuspjeh(out, e, nacin.porukaCitanja, ukloni, nacin.porukaUklanjanja, kopije());
        }
    }

    ObradenObrazac obraden{std::move(ishod), std::nullopt};
    if (nacin.popis && ctx.args.has(kZastavicaIzvjesca)) {
        obraden.stavka = stavkaKazala(ctx, obraden.ishod, izvjesce ? izvjesce->putanjaIzvjesca() : std::string());
    }
    return obraden;
}

}  // namespace vetrano
