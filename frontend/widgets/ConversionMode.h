#pragma once

#include "AppEntry.h"
#include "files/Files.h"
#include "models/ConversionMode.h"
#include "models/MyFile.h"

#include <QString>
#include <QWidget>

#include <memory>

QT_BEGIN_NAMESPACE
class QScrollArea;
QT_END_NAMESPACE

namespace vetrano {

// The conversion screen. One screen shows whichever page the home page selects
// and rebuilds its content from that page's state. It keeps the fill page's
// previous-year slot set itself, for as long as it lives.
class ConversionModeState : public QWidget {
    Q_OBJECT

public:
    ConversionModeState(std::shared_ptr<Files> files, std::shared_ptr<UrlLauncher> launcher, QString winePrefix,
                        QWidget* parent = nullptr);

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
    QWidget* buildKalvexPaths(QWidget* parent);

    void _toggleKoristiKalvex(bool value);
    void _setHasPreviousYearForm(bool value);
    void _setSelectedPeriod(const QString& period);
    void _startJob();

    std::shared_ptr<Files> m_files;
    std::shared_ptr<UrlLauncher> m_launcher;
    QString m_winePrefix;
    ConversionMode* m_mode = nullptr;
    QScrollArea* m_scroll;
};

} // namespace vetrano
