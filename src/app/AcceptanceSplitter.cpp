/*
 * Keeps two widgets side by side and divides their joint width anew on each resize, through
 * LeftChartWidth.
 */
#include "app/AcceptanceSplitter.h"

#include <algorithm>

#include "app/WindowRules.h"

TAcceptanceSplitter::TAcceptanceSplitter(const QString& name, QWidget* left, QWidget* right, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent) {
    setObjectName(name);
    addWidget(left);
    addWidget(right);
    setChildrenCollapsible(false);
}

void TAcceptanceSplitter::SplitHalfPlus20() {
    const QList<int> widths = sizes();
    if (widths.size() != 2) return;
    const int total = widths[0] + widths[1];
    // Capped at the total, so that the right width handed to setSizes cannot turn negative.
    const int left = std::min(total, LeftChartWidth(widths[0], widths[1]));
    setSizes({left, total - left});
}

void TAcceptanceSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    SplitHalfPlus20();
}
