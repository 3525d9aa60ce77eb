#pragma once

#include "files/Files.h"
#include "models/MyFile.h"
#include "service/CallConverter.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

QT_BEGIN_NAMESPACE
class QScrollArea;
QT_END_NAMESPACE

namespace vetrano {

// One page of the catalogue: what the user chose for one mode, kept while the
// program runs. The title is binding: it selects the page's controls and job.
// The page owns its runner for its whole life, so that leaving the page and
// coming back still shows its running job and its result, and no page ever
// shows another page's job.
class ConversionMode {
public:
    ConversionMode(QString title, QString description, MyFileList mandatoryFiles, MyFileList outputPaths,
                   MyFileList optionalFiles, int currentYear, RunnerSettings runnerSettings);
    ~ConversionMode();

    ConversionMode(const ConversionMode&) = delete;
    ConversionMode& operator=(const ConversionMode&) = delete;

    bool isFillPage() const;
    bool isNpPage() const;
    CallConverter& runner() { return *m_runner; }

    const QString title;
    const QString description;
    const MyFileList mandatoryFiles;
    const MyFileList optionalFiles;
    const MyFileList outputPaths;
    const QStringList periodItems;
    QString selectedPeriod;
    bool hasPreviousYearForm = true;
    bool useKalvexCsv = true;

private:
    std::unique_ptr<CallConverter> m_runner;
};

// The three CSV slots of the fill page's previous-year set, with the export
// paths of the accounting program or unset.
MyFileList kalvexCsvFiles(bool withDefaultPaths);

// The conversion screen. One screen shows whichever page the home page selects
// and rebuilds its content from that page's state. It keeps the fill page's
// previous-year slot set itself, for as long as it lives.
class ConversionModeState : public QWidget {
    Q_OBJECT

public:
    explicit ConversionModeState(std::shared_ptr<Files> files, QWidget* parent = nullptr);

    void setMode(ConversionMode* mode);
    ConversionMode* mode() const { return m_mode; }

    void build();

    MyFileList previousYearMandatoryFiles;
    MyFileList previousYearOptionalFiles;

private:
    const MyFileList& mandatoryInEffect() const;
    const MyFileList& optionalInEffect() const;

    QWidget* _buildListOfMandatoryFiles();
    QWidget* _buildListOfOptionalFiles();
    QWidget* _buildListOfOutputFolders();
    QWidget* buildRow(const MyFileList& files, const QString& name);

    void _toggleKoristiKalvex(bool value);
    void _setHasPreviousYearForm(bool value);
    void _setSelectedPeriod(const QString& period);
    void _startJob();

    std::shared_ptr<Files> m_files;
    ConversionMode* m_mode = nullptr;
    QScrollArea* m_scroll;
};

} // namespace vetrano
