#pragma once
// The splitter between the two charts of an acceptance page. Whenever it is
// resized, the left chart gets half the room plus 20 pixels and the right
// one the rest; between resizes the user may drag it freely.

#include <QSplitter>

class TAcceptanceSplitter : public QSplitter {
    Q_OBJECT
public:
    TAcceptanceSplitter(const QString& name, QWidget* left, QWidget* right, QWidget* parent = nullptr);

    // Applies the rule to the current widths.
    void SplitHalfPlus20();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
