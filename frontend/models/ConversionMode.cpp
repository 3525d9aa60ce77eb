#include "models/ConversionMode.h"

#include "models/KalvexExports.h"

namespace vetrano {

namespace {

QStringList periodsFor(int year)
{
    return {QStringLiteral("%1-12").arg(year - 2), QStringLiteral("%1-06").arg(year - 1),
            QStringLiteral("%1-12").arg(year - 1)};
}

} // namespace

ConversionMode::ConversionMode(PageKind kind_, QString title_, QString description_, MyFileList mandatoryFiles_,
                               MyFileList outputPaths_, MyFileList optionalFiles_, int currentYear,
                               RunnerSettings runnerSettings)
    : kind(kind_),
      title(std::move(title_)),
      description(std::move(description_)),
      mandatoryFiles(std::move(mandatoryFiles_)),
      optionalFiles(std::move(optionalFiles_)),
      outputPaths(std::move(outputPaths_)),
      periodItems(periodsFor(currentYear)),
      selectedPeriod(periodItems.constLast()),
      m_runner(std::make_unique<CallConverter>(std::move(runnerSettings)))
{
}

ConversionMode::~ConversionMode() = default;

std::optional<ConverterJob> ConversionMode::job() const
{
    switch (kind) {
    case PageKind::Info: return std::nullopt;
    case PageKind::Fill:
        return hasPreviousYearForm ? ConverterJob::PopuniGFIUzPrethodni : ConverterJob::PopuniGFISve;
    case PageKind::ConvertGfi: return ConverterJob::KonvertirajGFI;
    case PageKind::ConvertGfiFolder: return ConverterJob::KonvertirajGFIVisestruko;
    case PageKind::ConvertNp: return ConverterJob::KonvertirajNPGFI;
    case PageKind::ConvertNpFolder: return ConverterJob::KonvertirajNPGFIVisestruko;
    }
    return std::nullopt;
}

MyFileList kalvexCsvFiles(bool withDefaultPaths, const QString& winePrefix)
{
    const QStringList labels{QStringLiteral("Bilanca Podaci"), QStringLiteral("RDG Podaci"),
                             QStringLiteral("Dodatni Podaci")};
    const QStringList paths = kalvexExportWindowsPaths();
    MyFileList files;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        std::optional<QString> path;
        if (withDefaultPaths)
            path = hostPathOfWindowsPath(paths[i], winePrefix);
        files.push_back(makeFile(labels[i], MyFileType::csv, path));
    }
    return files;
}

} // namespace vetrano
