#pragma once

#include "AppEntry.h"
#include "files/Files.h"
#include "service/CallConverter.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

namespace vetrano {

class MyHomePage;

// Everything with a side effect that the front end reaches, handed in so
// that tests and the picture tool can substitute their own.
struct AppEnvironment {
    std::shared_ptr<Files> files;
    // Where each slot's picker opens; may be null, then the dialogs' own choice.
    std::shared_ptr<FolderMemory> folders;
    // Read once, when the catalogue is built; the local date, not UTC.
    std::function<QDate()> today;
    RunnerSettings runnerSettings;
    std::shared_ptr<WindowSizePlugin> windowSize;
    std::shared_ptr<UrlLauncher> urlLauncher;
    // Where the accounting program's Windows paths lie on this system; empty on Windows.
    QString winePrefix;

    // The real dialogs, clock, converter path and Wine prefix; `windowSize`
    // and `urlLauncher` may be null.
    static AppEnvironment forApplication(std::shared_ptr<WindowSizePlugin> windowSize,
                                         std::shared_ptr<UrlLauncher> urlLauncher);
};

// Sets limits on the top-level window of a widget directly, for hosts that
// register no window-size plug-in of their own.
class TopLevelWindowSize final : public WindowSizePlugin {
public:
    explicit TopLevelWindowSize(QWidget* widget);

    void setMinimumSize(double width, double height, Answer answer) override;
    void setMaximumSize(double width, double height, Answer answer) override;

private:
    QWidget* m_widget;
};

// Opens URLs with the desktop's handler directly, for hosts that register no
// URL launcher of their own.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl& url) override;
};

// The application root: the title, the theme (the blue swatch, Open Sans) and
// the home page.
class MyApp : public QWidget {
    Q_OBJECT

public:
    explicit MyApp(AppEnvironment environment, QWidget* parent = nullptr);

    MyHomePage* homePage() const { return m_homePage; }

    static inline const QString title = QStringLiteral("Vetrano GFI Tool");

protected:
    // Refused while a conversion runs; the home page asks the user.
    void closeEvent(QCloseEvent* event) override;

private:
    MyHomePage* m_homePage;
};

} // namespace vetrano
