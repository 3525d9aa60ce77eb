#pragma once

#include "files/Files.h"
#include "models/MyFile.h"

#include <QColor>
#include <QWidget>

#include <memory>

QT_BEGIN_NAMESPACE
class QFrame;
class QLabel;
QT_END_NAMESPACE

namespace vetrano {

class CircleIconButton;
class FitLabel;

// One slot as a card: its label, the short form of its path, a button that
// fills it through the picker of its kind and, once set, one that clears it.
// Choosing and clearing change the shared slot itself and rebuild this card
// only.
class MyFileItem : public QWidget {
    Q_OBJECT

public:
    MyFileItem(MyFileRef file, std::shared_ptr<Files> files, QWidget* parent = nullptr);

    const MyFileRef& file() const { return m_file; }
    QColor borderColor() const;

    static constexpr int boxWidth = 150;
    static constexpr int boxHeight = 100;
    // The round buttons stand out this far beyond the box's right edge.
    static constexpr int overhang = 15;

    void build();

private:
    void _choose();
    void _setFilePath(const QString& path);
    void _clearFilePath();

    MyFileRef m_file;
    std::shared_ptr<Files> m_files;
    QFrame* m_box;
    QLabel* m_labelBar;
    FitLabel* m_pathLine;
    CircleIconButton* m_chooseButton;
    CircleIconButton* m_clearButton;
};

} // namespace vetrano
