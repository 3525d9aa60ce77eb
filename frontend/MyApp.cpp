#include "MyApp.h"

#include "MyHomePage.h"
#include "models/KalvexExports.h"
#include "Theme.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QUrl>
#include <QVBoxLayout>

namespace vetrano {

AppEnvironment AppEnvironment::forApplication(std::shared_ptr<WindowSizePlugin> windowSize,
                                              std::shared_ptr<UrlLauncher> urlLauncher)
{
    AppEnvironment environment;
    environment.files = std::make_shared<DialogFiles>();
    environment.folders = std::make_shared<SettingsFolderMemory>();
    environment.today = [] { return QDate::currentDate(); };
    environment.runnerSettings = RunnerSettings::forApplication();
    environment.windowSize = std::move(windowSize);
    environment.urlLauncher = std::move(urlLauncher);
    environment.winePrefix = defaultWinePrefix();
    return environment;
}

bool DesktopUrlLauncher::launch(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

TopLevelWindowSize::TopLevelWindowSize(QWidget* widget) : m_widget(widget) {}

void TopLevelWindowSize::setMinimumSize(double width, double height, Answer answer)
{
    m_widget->window()->setMinimumSize(qRound(width), qRound(height));
    answer(true);
}

void TopLevelWindowSize::setMaximumSize(double width, double height, Answer answer)
{
    m_widget->window()->setMaximumSize(qRound(width), qRound(height));
    answer(true);
}

MyApp::MyApp(AppEnvironment environment, QWidget* parent) : QWidget(parent)
{
    theme::loadFonts();
    setWindowTitle(title);
    setFont(theme::font(14));

    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, theme::primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, theme::primary);
    palette.setColor(QPalette::WindowText, theme::text);
    palette.setColor(QPalette::Text, theme::text);
    palette.setColor(QPalette::Window, theme::background);
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 0; }"
        "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0 2px; }"
        "QScrollBar::handle { background: #C3CCD8; border-radius: 4px; }"
        "QScrollBar::handle:hover { background: #A7B3C2; }"
        "QScrollBar::handle:vertical { min-height: 32px; }"
        "QScrollBar::handle:horizontal { min-width: 32px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));

    if (!environment.windowSize) {
        // The limits belong on whatever window the root ends up in.
        environment.windowSize = std::make_shared<TopLevelWindowSize>(this);
    }
    m_homePage = new MyHomePage(std::move(environment), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_homePage);
}

void MyApp::closeEvent(QCloseEvent* event)
{
    if (m_homePage->mayClose())
        event->accept();
    else
        event->ignore();
}

} // namespace vetrano
