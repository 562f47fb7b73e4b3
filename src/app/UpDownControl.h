#pragma once
// A horizontal up-down control: a left and a right arrow that step a
// position by one within 0 and a maximum, with no wrap-around.

#include <QWidget>

class QToolButton;

class TUpDownControl : public QWidget {
    Q_OBJECT
public:
    explicit TUpDownControl(const QString& name, QWidget* parent = nullptr);

    int Position() const { return position_; }
    int Max() const { return max_; }
    void SetRange(int position, int max);

    QToolButton* LeftArrow() const { return left_; }
    QToolButton* RightArrow() const { return right_; }

signals:
    // After an arrow click: the position has moved by one, or stayed at its
    // end of the range.
    void Clicked(int position);

private:
    void Step(int delta);

    QToolButton* left_;
    QToolButton* right_;
    int position_ = 0;
    int max_ = 100;
};
