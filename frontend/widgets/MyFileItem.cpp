#include "widgets/MyFileItem.h"

#include "Theme.h"
#include "widgets/Controls.h"

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vetrano {

MyFileItem::MyFileItem(MyFileRef file, std::shared_ptr<Files> files, QWidget* parent)
    : QWidget(parent),
      m_file(std::move(file)),
      m_files(std::move(files)),
      m_box(new QFrame(this)),
      m_labelBar(new QLabel(m_box)),
      m_pathLine(new FitLabel(m_box)),
      m_chooseButton(new CircleIconButton(CircleIconButton::Icon::Add, theme::lightBlue, this)),
      m_clearButton(new CircleIconButton(CircleIconButton::Icon::Clear, theme::lightRed, this))
{
    setFixedSize(boxWidth + overhang, boxHeight);
    m_box->setObjectName(QStringLiteral("box"));
    m_box->setGeometry(0, 0, boxWidth, boxHeight);

    m_labelBar->setObjectName(QStringLiteral("labelBar"));
    m_labelBar->setWordWrap(true);
    m_labelBar->setAlignment(Qt::AlignCenter);
    m_labelBar->setFont(theme::font(14));
    m_labelBar->setContentsMargins(4, 3, 4, 3);
    m_labelBar->setStyleSheet(
        QStringLiteral("background: %1; color: white; border: none;").arg(theme::slotLabelBlue.name()));

    m_pathLine->setObjectName(QStringLiteral("pathLine"));
    m_pathLine->setFont(theme::font(13));
    QPalette pathPalette = m_pathLine->palette();
    pathPalette.setColor(QPalette::WindowText, theme::text);
    m_pathLine->setPalette(pathPalette);

    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(1, 1, 1, 6);
    layout->setSpacing(0);
    layout->addWidget(m_labelBar);
    layout->addStretch();
    auto* pathRow = new QHBoxLayout;
    // The right margin keeps the path clear of the round choose button.
    pathRow->setContentsMargins(5, 0, overhang - 4, 0);
    pathRow->addWidget(m_pathLine);
    layout->addLayout(pathRow);

    const int diameter = 2 * CircleIconButton::radius;
    m_chooseButton->setObjectName(QStringLiteral("chooseButton"));
    m_chooseButton->move(boxWidth + overhang - diameter, boxHeight - diameter);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    m_clearButton->move(boxWidth + overhang - diameter, 0);
    m_clearButton->setToolTip(QStringLiteral("Očisti"));

    connect(m_chooseButton, &QAbstractButton::clicked, this, &MyFileItem::_choose);
    connect(m_clearButton, &QAbstractButton::clicked, this, &MyFileItem::_clearFilePath);

    build();
}

QColor MyFileItem::borderColor() const
{
    return m_file->isSet() ? theme::lightGreen : theme::lightBlue;
}

void MyFileItem::build()
{
    const bool set = m_file->isSet();
    const QColor border = borderColor();
    m_box->setStyleSheet(QStringLiteral("QFrame#box { background: white; border: 1px solid %1; }").arg(border.name()));
    m_labelBar->setText(m_file->label);
    m_pathLine->setText(shortPathForm(m_file->path));
    m_chooseButton->setLook(set ? CircleIconButton::Icon::Check : CircleIconButton::Icon::Add, border);
    m_chooseButton->setToolTip(set ? *m_file->path : QStringLiteral("Odaberi"));
    m_chooseButton->setAccessibleName(QStringLiteral("Odaberi: ") + m_file->label);
    m_clearButton->setAccessibleName(QStringLiteral("Očisti: ") + m_file->label);
    m_clearButton->setVisible(set);
    m_chooseButton->raise();
    m_clearButton->raise();
}

void MyFileItem::_choose()
{
    qDebug().noquote() << toString(m_file->type);
    QPointer<MyFileItem> self(this);
    m_files->pickFor(m_file->type, this, [self](const QString& path) {
        if (self)
            self->_setFilePath(path);
    });
}

void MyFileItem::_setFilePath(const QString& path)
{
    if (path.isEmpty())
        return;
    m_file->path = path;
    build();
}

void MyFileItem::_clearFilePath()
{
    m_file->path.reset();
    build();
}

} // namespace vetrano
