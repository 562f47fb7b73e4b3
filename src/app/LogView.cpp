/*
 * Shows log lines that stay in a vector owned elsewhere, turning each into translated text when
 * the view asks for it. The model has its own row count, which follows the vector only at Reload.
 * Before another thread changes the lines, Freeze copies the rows in view and data answers from
 * those copies; Thaw and then Reload bring the view back to the vector.
 */
#include "app/LogView.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "app/CoreText.h"

// Holds a reference to the vector, which must outlive the model.
TLogModel::TLogModel(const std::vector<std::string>& lines, QObject* parent)
    : QAbstractListModel(parent), lines_(lines), rows_(static_cast<int>(lines.size())) {}

int TLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant TLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const int row = index.row();
    const std::string* line = nullptr;
    // While frozen the vector is not touched at all, and a row that was not copied shows blank.
    if (frozen_) {
        const auto kept = frozenRows_.find(row);
        if (kept == frozenRows_.end()) return {};
        line = &kept->second;
    } else if (row < static_cast<int>(lines_.size())) {
        line = &lines_[static_cast<size_t>(row)];
    }
    // The whole line on hover where the view is too narrow for it.
    if (!line || (role == Qt::ToolTipRole && line->empty())) return {};
    return Text(TrLine(*line));
}

void TLogModel::Reload() {
    const int rows = static_cast<int>(lines_.size());
    // The row count changes between the begin and end calls, as Qt requires. With 10 rows known
    // and 13 lines present, rows 10 to 12 are inserted.
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // Lines may also have changed in place without changing the count, so all rows are announced.
    if (rows_ > 0) emit dataChanged(index(0), index(rows_ - 1), {Qt::DisplayRole});
}

void TLogModel::Freeze(int first, int last) {
    frozenRows_.clear();
    // Copies of the strings, not pointers: a growing vector may move its elements.
    for (int row = std::max(first, 0); row <= last && row < static_cast<int>(lines_.size()); ++row)
        frozenRows_[row] = lines_[static_cast<size_t>(row)];
    frozen_ = true;
}

void TLogModel::Thaw() {
    frozen_ = false;
    frozenRows_.clear();
}

TLogView::TLogView(const std::vector<std::string>& lines, const QString& objectName, QWidget* parent)
    : QListView(parent), model_(new TLogModel(lines, this)) {
    setObjectName(objectName);
    setModel(model_);
    // Every line is one text line: the view need not measure each.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setTabKeyNavigation(false);
}

void TLogView::Reload() { model_->Reload(); }

void TLogView::Freeze() {
    // The user cannot scroll while the lines change, so the rows in view are all it paints.
    const int first = indexAt(QPoint(0, 0)).row();
    const int last = indexAt(QPoint(0, viewport()->height() - 1)).row();
    // indexAt gives row -1 on empty space. With five lines in a view that has room for twenty,
    // `last` is -1 and the final row, 4, is taken instead.
    model_->Freeze(std::max(first, 0), last >= 0 ? last : model_->rowCount() - 1);
}

void TLogView::Thaw() { model_->Thaw(); }

QString TLogView::toPlainText() const {
    QStringList lines;
    for (int row = 0; row < model_->rowCount(); ++row) lines << model_->index(row).data().toString();
    return lines.join(QLatin1Char('\n'));
}

void TLogView::CopySelection() {
    QModelIndexList chosen = selectionModel()->selectedIndexes();
    // The selection model promises no order, so the rows are sorted before joining.
    std::sort(chosen.begin(), chosen.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : chosen) lines << index.data().toString();
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TLogView::keyPressEvent(QKeyEvent* event) {
    // Handled here because the base class would copy the current item alone, not the whole
    // selection.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    QListView::keyPressEvent(event);
}

void TLogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Copy"), QKeySequence::Copy, this, &TLogView::CopySelection)
        ->setEnabled(selectionModel()->hasSelection());
    menu.addAction(QStringLiteral("Select &all"), QKeySequence::SelectAll, this, &QAbstractItemView::selectAll);
    menu.exec(event->globalPos());
}
