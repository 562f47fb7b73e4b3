/*
 * Joins two arrow buttons to one clamped position. Clicks on either button go through Step, which
 * announces the result with Clicked, while SetRange changes the same position and maximum without
 * a signal.
 */
#include "app/UpDownControl.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QToolButton>

namespace {

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(type);
    // Holding an arrow down repeats its clicked signal, so Step runs once per repeat.
    button->setAutoRepeat(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

}  // namespace

TUpDownControl::TUpDownControl(const QString& name, QWidget* parent)
    : QWidget(parent),
      left_(Arrow(this, Qt::LeftArrow, name + QStringLiteral("Left"))),
      right_(Arrow(this, Qt::RightArrow, name + QStringLiteral("Right"))) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(left_);
    layout->addWidget(right_);
    connect(left_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(right_, &QToolButton::clicked, this, [this] { Step(+1); });
}

void TUpDownControl::SetRange(int position, int max) {
    // The maximum is settled first because std::clamp needs an upper bound no lower than 0:
    // SetRange(5, -3) leaves both values at 0.
    max_ = std::max(0, max);
    position_ = std::clamp(position, 0, max_);
}

void TUpDownControl::Step(int delta) {
    position_ = std::clamp(position_ + delta, 0, max_);
    emit Clicked(position_);
}
