/*
 * Shows a string grid in a table view through a model that reads the grid's cells on demand. The
 * model keeps the row and column counts it last announced, and Reload moves them to the grid's
 * current size, then refreshes texts, widths and height if the revision has moved. A second view
 * on the same model and selection lies over the first and keeps column 0 in sight during sideways
 * scrolling. Freeze switches the model to a copy of the visible rows, so painting leaves the grid
 * alone until Thaw.
 */
#include "app/StringGridView.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>

#include "app/CoreText.h"

namespace {

constexpr int kRowHeight = 18;

// A grid without even a header row gives 0, not -1.
int DataRows(const TStringGrid& grid) { return std::max(0, grid.RowCount() - 1); }

// The heading broken at the space nearest its middle; a short one stays whole.
QString TwoLines(const QString& heading) {
    constexpr int kShortHeading = 10;
    if (heading.size() <= kShortHeading) return heading;
    const int middle = int(heading.size()) / 2;
    int best = -1;
    // For "Mean stem length" (16 characters, middle 8) the spaces are at 4 and 9; 9 is nearer,
    // giving "Mean stem" over "length". On a tie the earlier space wins, and a heading without
    // spaces stays on one line.
    for (int i = 0; i < heading.size(); ++i)
        if (heading[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle))) best = i;
    if (best < 0) return heading;
    return heading.left(best) + QLatin1Char('\n') + heading.mid(best + 1);
}

}  // namespace

// The counts are copied because Qt must be told of each change of size: the views see rows_ and
// cols_, not the grid's live size, until Reload.
TStringGridModel::TStringGridModel(const TStringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), rows_(DataRows(grid)), cols_(grid.ColCount()) {}

// Reads the grid, so it has to finish before another thread starts changing it. The old copy is
// cleared first, as the cells are appended and a second call would otherwise lengthen rows already
// held.
void TStringGridModel::Freeze(int first, int last) {
    // A season's raw-data grid holds a row per stem: only what is in view is copied.
    frozenRows_.clear();
    std::vector<int> rows{0};
    // Data row n is grid row n + 1: first 5 and last 7 copy grid rows 6, 7 and 8 besides the
    // header, row 0. A last of -1 copies the header alone.
    for (int r = std::max(first, 0) + 1; r <= last + 1 && r < grid_.RowCount(); ++r) rows.push_back(r);
    for (int r : rows) {
        std::vector<std::string>& cells = frozenRows_[r];
        for (int c = 0; c < grid_.ColCount(); ++c) cells.push_back(grid_.Cell(c, r));
    }
    frozen_ = true;
}

// Sends no change signal; the views hear of new texts through Reload.
void TStringGridModel::Thaw() {
    frozen_ = false;
    frozenRows_.clear();
}

// While frozen this does not touch the grid: a row or column outside the copy reads as empty text.
std::string TStringGridModel::ShownCell(int col, int row) const {
    if (!frozen_) return grid_.Cell(col, row);
    const auto kept = frozenRows_.find(row);
    return kept == frozenRows_.end() || col >= static_cast<int>(kept->second.size()) ? std::string()
                                                                                      : kept->second[size_t(col)];
}

// A valid parent is a cell, and cells of a table have no children.
int TStringGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TStringGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The tooltip shows a text that does not fit its column in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const std::string cell = ShownCell(index.column(), index.row() + 1);
        if (role == Qt::ToolTipRole && cell.empty()) return {};
        // A row's label in the interface language.
        return index.column() == 0 ? Shown(cell) : Text(cell);
    }
    if (role == Qt::BackgroundRole && index.column() == 0) return QApplication::palette().button();
    return {};
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const QString heading = Shown(ShownCell(section, 0));
    return wrapHeadings_ && role == Qt::DisplayRole ? TwoLines(heading) : heading;
}

// Rows and columns come and go at the end: from 5 rows to 8 inserts 5 to 7, and back again removes
// 5 to 7. Each count changes between its begin and end call, as Qt requires. The size is read from
// the grid itself even while frozen.
void TStringGridModel::Reload() {
    const int rows = DataRows(grid_);
    const int cols = grid_.ColCount();
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    if (cols > cols_) {
        beginInsertColumns({}, cols_, cols - 1);
        cols_ = cols;
        endInsertColumns();
    } else if (cols < cols_) {
        beginRemoveColumns({}, cols, cols_ - 1);
        cols_ = cols;
        endRemoveColumns();
    }
    // The kept cells may hold other texts now, since a row added in the middle of the grid is
    // still announced at the end; so the whole table is reported as changed.
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
    if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

TStringGridView::TStringGridView(const TStringGrid& grid, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(new TStringGridModel(grid, this)) {
    setObjectName(QString::fromStdString(grid.Name()));
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // FitHeight multiplies by one row height, so rows must not be resizable.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setTabKeyNavigation(false);  // Tab moves on to the next control, not to the next cell
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TStringGridView::HeaderCellClicked);
    // Needs the model set above, for without it there is no selection model to share. The Reload
    // after it runs in full, as no revision has been shown yet.
    MakeFrozenColumn();
    Reload();
}

void TStringGridView::MakeFrozenColumn() {
    frozen_ = new QTableView(this);
    frozen_->setModel(model_);
    // Must follow setModel, which gives the view a selection model of its own.
    frozen_->setSelectionModel(selectionModel());
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setSelectionMode(selectionMode());
    frozen_->setWordWrap(false);
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setMinimumSectionSize(kRowHeight);
    frozen_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setSectionsClickable(true);
    frozen_->horizontalHeader()->setHighlightSections(false);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the scrolled cells would be painted over the fixed column.
    viewport()->stackUnder(frozen_);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TStringGridView::HeaderCellClicked);
    // The second view's header cannot be dragged, so its width follows the first view's column 0.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int width) {
        if (col == 0) {
            frozen_->setColumnWidth(0, width);
            PlaceFrozenColumn();
        }
    });
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { PlaceFrozenColumn(); });
    // The two bars drive each other without looping, because a slider signals only when its value
    // really changes.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    // Columns the grid gains are the scrolling view's.
    auto hideScrolled = [this] {
        for (int c = 1; c < model_->columnCount(); ++c) frozen_->setColumnHidden(c, true);
    };
    connect(model_, &QAbstractItemModel::columnsInserted, this, hideScrolled);
    connect(model_, &QAbstractItemModel::modelReset, this, hideScrolled);
    hideScrolled();
    frozen_->show();
}

void TStringGridView::PlaceFrozenColumn() {
    // Qt may lay out the view during construction, before the second view exists.
    if (!frozen_) return;
    // Shown only while the view scrolls sideways; otherwise the column is in place anyway.
    const bool scrolled = horizontalScrollBar()->value() > 0;
    frozen_->setVisible(scrolled && model_->columnCount() > 1);
    frozen_->setColumnWidth(0, columnWidth(0));
    // Starts inside the frame and spans the header and the viewport, so it covers column 0's
    // heading too but stops above the horizontal scroll bar.
    frozen_->setGeometry(frameWidth(), frameWidth(), columnWidth(0),
                         viewport()->height() + horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TStringGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    PlaceFrozenColumn();
}

void TStringGridView::updateGeometries() {
    QTableView::updateGeometries();
    PlaceFrozenColumn();
}

void TStringGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // A cell under the fixed column is scrolled into view beside it.
    QTableView::scrollTo(index, hint);
    // Nothing is covered while the second view is hidden, and column 0 is shown by it anyway.
    if (!frozen_ || !frozen_->isVisible() || index.column() == 0) return;
    const int left = columnViewportPosition(index.column());
    if (left < columnWidth(0)) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (columnWidth(0) - left));
}

// The model goes first: the height uses its row count, and widths can only be set on columns it
// has announced.
void TStringGridView::Reload() {
    if (shownRevision_ == grid_.Revision()) return;
    shownRevision_ = grid_.Revision();
    model_->Reload();
    FitHeight();
    // A column is as wide as the grid says, or as its header and cells need
    // when that is more. Widths the user dragged stay until that width changes.
    const int cols = grid_.ColCount();
    // New columns get -1, which no computed width equals, so their width is applied at least once.
    appliedWidths_.resize(static_cast<size_t>(cols), -1);
    for (int c = 0; c < cols; ++c) {
        const int fit = std::max(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c));
        const int width = std::max(grid_.ColWidth(c), fit);
        // Compares with the width last applied, not the one on screen: applied at 80 and dragged
        // to 120, a column stays at 120 while 80 is computed, and goes to 95 once 95 is.
        if (appliedWidths_[static_cast<size_t>(c)] == width) continue;
        setColumnWidth(c, width);
        appliedWidths_[static_cast<size_t>(c)] = width;
    }
    if (!fitColumnsShown_) return;
    for (int c = 0; c < cols; ++c) {
        bool empty = true;
        // Row 0 counts as well, so a heading alone keeps its column shown. The search stops at the
        // first text.
        for (int r = 0; empty && r < grid_.RowCount(); ++r) empty = grid_.Cell(c, r).empty();
        setColumnHidden(c, c > 0 && empty);  // the fixed column names the row
    }
    updateGeometry();
}

void TStringGridView::Freeze() {
    // The user cannot scroll while the grid changes, so the rows in view are all it paints.
    const int first = rowAt(0), last = rowAt(viewport()->height() - 1);
    model_->Freeze(std::max(first, 0), last >= 0 ? last : model_->rowCount() - 1);
}

void TStringGridView::FitColumnsShown() {
    fitColumnsShown_ = true;
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Keeps a layout from stretching the view beyond the width of its columns.
    setSizePolicy(QSizePolicy::Maximum, sizePolicy().verticalPolicy());
    // The grid's revision has not moved, so Reload would return at once if the shown one were not
    // forgotten.
    shownRevision_.reset();
    Reload();
}

// The limit is stored, so each later Reload that finds a new revision fits the height again.
void TStringGridView::FitHeightToRows(int rows) {
    fitRows_ = rows;
    FitHeight();
}

void TStringGridView::FitHeight() {
    if (fitRows_ <= 0) return;
    // With a limit of 5, no rows take the height of 1, 3 rows that of 3, and 12 rows that of 5.
    // The return above guarantees a limit of at least 1, which clamp needs.
    const int rows = std::clamp(model_->rowCount(), 1, fitRows_);
    // Room for a scroll bar below, which a narrow window brings.
    setFixedHeight(horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() +
                   horizontalScrollBar()->sizeHint().height() + 2 * frameWidth());
}

void TStringGridView::WrapHeadings() {
    model_->WrapHeadings();
    shownRevision_.reset();
    Reload();
}

void TStringGridView::ShowSortOrder(int col, bool ascending) {
    // Both headers get the arrow, as the second one covers column 0 when scrolled. No rows are
    // moved here.
    for (QHeaderView* header : {horizontalHeader(), frozen_->horizontalHeader()}) {
        header->setSortIndicatorShown(col >= 0);
        header->setSortIndicator(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

// Asks the model, so a frozen view answers from its copy. A data cell outside the table gives an
// empty text.
QString TStringGridView::CellText(int col, int row) const {
    if (row == 0) return model()->headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString();  // whole
    return model()->index(row - 1, col).data(Qt::DisplayRole).toString();
}

void TStringGridView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QString::fromUtf8("Save as CSV…"), this, &TStringGridView::CsvAsked);
    menu.exec(event->globalPos());
}
