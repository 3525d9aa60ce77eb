#pragma once

#include "models/MyFile.h"
#include "service/CallConverter.h"
#include "service/ConverterJob.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vetrano {

// What a page is, set by the catalogue: it decides the page's controls and the
// converter run its button starts.
enum class PageKind {
    // Title and description only: the welcome and About pages.
    Info,
    Fill,
    ConvertGfi,
    ConvertGfiFolder,
    ConvertNp,
    ConvertNpFolder,
};

// One page of the catalogue: what the user chose for one mode, kept while the
// program runs. The page owns its runner for its whole life, so that leaving
// the page and coming back still shows its running job and its result, and no
// page ever shows another page's job.
class ConversionMode {
public:
    ConversionMode(PageKind kind, QString title, QString description, MyFileList mandatoryFiles,
                   MyFileList outputPaths, MyFileList optionalFiles, int currentYear, RunnerSettings runnerSettings);
    ~ConversionMode();

    ConversionMode(const ConversionMode&) = delete;
    ConversionMode& operator=(const ConversionMode&) = delete;

    // The previous-year switch and its second slot set.
    bool isFillPage() const { return kind == PageKind::Fill; }
    // The reporting-period choice.
    bool isNpPage() const { return kind == PageKind::ConvertNp || kind == PageKind::ConvertNpFolder; }
    // The carry-over pages, which can ask for the report.
    bool isConvertPage() const
    {
        return kind == PageKind::ConvertGfi || kind == PageKind::ConvertNp || kind == PageKind::ConvertGfiFolder ||
               kind == PageKind::ConvertNpFolder;
    }
    // The run the button starts; none on the info pages.
    std::optional<ConverterJob> job() const;

    CallConverter& runner() { return *m_runner; }

    const PageKind kind;
    const QString title;
    const QString description;
    const MyFileList mandatoryFiles;
    const MyFileList optionalFiles;
    const MyFileList outputPaths;
    const QStringList periodItems;
    QString selectedPeriod;
    bool hasPreviousYearForm = true;
    bool useKalvexCsv = true;
    // The convert pages ask for the verified result and its report.
    bool izvjesceOPreracunu = true;
    // Shown under the description; only the About page has one.
    QString version;

private:
    std::unique_ptr<CallConverter> m_runner;
};

// The three CSV slots of the fill page's previous-year set, with the export
// paths of the accounting program (inside the Wine prefix when one is given)
// or unset.
MyFileList kalvexCsvFiles(bool withDefaultPaths, const QString& winePrefix);

} // namespace vetrano
