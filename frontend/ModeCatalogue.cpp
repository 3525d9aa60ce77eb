#include "ModeCatalogue.h"

namespace vetrano {

ConversionModes buildConversionModes(int y, const RunnerSettings& runnerSettings)
{
    const QString filed = QString::number(y - 2);
    const QString prepared = QString::number(y - 1);
    auto saveAs = [] { return makeFile(QStringLiteral("Spremi kao"), MyFileType::saveas); };
    auto saveInto = [] { return makeFile(QStringLiteral("Spremi kao"), MyFileType::dir); };

    ConversionModes modes;
    auto add = [&](PageKind kind, QString title, QString description, MyFileList mandatory, MyFileList output,
                   MyFileList optional) {
        modes.push_back(std::make_unique<ConversionMode>(kind, std::move(title), std::move(description),
                                                         std::move(mandatory), std::move(output), std::move(optional),
                                                         y, runnerSettings));
    };

    add(PageKind::Info, QStringLiteral("Dobrodošli"), QStringLiteral("U navigacijskom oknu s lijeve strane odaberite željeni način rada"),
        {}, {}, {});

    add(PageKind::Fill, QStringLiteral("Popunjavanje GFI obrasca"),
        QStringLiteral("Koristeći podatke Vašeg informacijskog sustava automatski popunite GFI obrazac."),
        {makeFile(QStringLiteral("GFI Obrazac - predložak"), MyFileType::xls)}, {saveAs()},
        {makeFile(QStringLiteral("RefStr Podaci"), MyFileType::csv),
         makeFile(QStringLiteral("Bilanca Podaci"), MyFileType::csv),
         makeFile(QStringLiteral("RDG Podaci"), MyFileType::csv),
         makeFile(QStringLiteral("Dodatni Podaci"), MyFileType::csv)});

    add(PageKind::ConvertGfi, QStringLiteral("Konvertiranje GFI obrasca"),
        QStringLiteral("Koristeći predani GFI obrazac prethodne godine, prilagodite ga za tekuću godinu."),
        {makeFile(QStringLiteral("GFI Obrazac - %1. godina").arg(filed), MyFileType::xls),
         makeFile(QStringLiteral("GFI Prazan Obrazac - za %1. godinu").arg(prepared), MyFileType::xls)},
        {saveAs()}, {});

    add(PageKind::ConvertGfiFolder, QStringLiteral("Konvertiranje GFI obrasca - višestruko"),
        QStringLiteral("Koristeći predane GFI obrasce prethodne godine, prilagodite ih za tekuću godinu."),
        {makeFile(QStringLiteral("Direktorij GFI Obrasci - %1. godina").arg(filed), MyFileType::dir),
         makeFile(QStringLiteral("GFI Prazan Obrazac - za %1. godinu").arg(prepared), MyFileType::xls)},
        {saveInto()}, {});

    add(PageKind::ConvertNp, QStringLiteral("Konvertiranje NP GFI obrasca"),
        QStringLiteral("Koristeći predani GFI NP obrazac prethodne godine, prilagodite ga za tekuću godinu."),
        {makeFile(QStringLiteral("GFI NP Obrazac - predložak za %1. godinu").arg(prepared), MyFileType::xls),
         makeFile(QStringLiteral("GFI NP Obrazac - %1. godina").arg(filed), MyFileType::xls)},
        {saveAs()}, {});

    add(PageKind::ConvertNpFolder, QStringLiteral("Konvertiranje NP GFI obrasca - višestruko"),
        QStringLiteral("Koristeći predane GFI NP obrasce prethodne godine, prilagodite ih za tekuću godinu."),
        {makeFile(QStringLiteral("GFI NP Obrazac - predložak za %1. godinu").arg(prepared), MyFileType::xls),
         makeFile(QStringLiteral("Direktorij GFI NP Obrasci - %1. godina").arg(filed), MyFileType::dir)},
        {saveInto()}, {});

    add(PageKind::Info, QStringLiteral("O aplikaciji"),
        QStringLiteral("Vetrano GFI Tool izradio je tim Vetrano, 2026. Program priprema GFI i NP GFI obrasce "
                       "za godišnje financijske izvještaje."),
        {}, {}, {});
    modes.back()->version = QStringLiteral(VETRANO_VERSION);

    return modes;
}

} // namespace vetrano
