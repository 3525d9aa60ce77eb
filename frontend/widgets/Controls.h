#pragma once

#include "service/TextStream.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QTimer;
QT_END_NAMESPACE

namespace vetrano {

// An on/off switch in the Material look; Qt Widgets has only check boxes.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(bool on, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A circle in a flat colour with a white symbol; the button's own body is
// transparent, so only the circle shows.
class CircleIconButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Icon { Add, Check, Clear };

    CircleIconButton(Icon icon, const QColor& color, QWidget* parent = nullptr);

    void setLook(Icon icon, const QColor& color);
    Icon icon() const { return m_icon; }
    QColor color() const { return m_color; }

    static constexpr int radius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    QColor m_color;
};

// One line of text, centred, scaled down to the available width when it is
// too long (never enlarged), so that a long file name stays whole.
class FitLabel : public QWidget {
    Q_OBJECT

public:
    explicit FitLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The factor the text is drawn at for the present width, at most 1.
    double scale() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// One line of text, a path mostly, shortened in its middle to the width it is
// given instead of widening the page; the whole text is its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

// Follows the progress stream: "Konvertiraj" and pressable while the value is
// absent or empty, otherwise disabled with the spinner and the progress text.
class StartButton : public QPushButton {
    Q_OBJECT

public:
    explicit StartButton(QWidget* parent = nullptr);

    void showProgress(const TextValue& progress);
    bool isBusy() const { return m_busy; }
    QString progressText() const;

private:
    Spinner* m_spinner;
    QLabel* m_progress;
    bool m_busy = false;
};

// A surface with rounded corners standing slightly above the background. The
// widget is larger than the surface by `shadow` on every side; a layout set on
// it should keep at least that margin.
class RaisedPanel : public QWidget {
    Q_OBJECT

public:
    RaisedPanel(const QColor& color, int radius, QWidget* parent = nullptr);

    QRect surface() const;

    static constexpr int shadow = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_radius;
};

} // namespace vetrano
