#pragma once
// A workspace string grid on screen: row 0 is the header row, column 0 is
// shaded as the grid's fixed column, every other cell is read-only text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>

#include "grid/StrGrid.h"

class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TStringGridModel(const TStringGrid& grid, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes the grid's current size and cells. Rows and columns are added or
    // removed rather than reset, so the view keeps its column widths.
    void Reload();
    // Shows a copy of the header and of data rows `first` to `last` as they
    // are now, and nothing else, until Thaw: the view paints while another
    // thread changes the grid.
    void Freeze(int first, int last);
    void Thaw();
    // Long headings on two lines, so their columns need half the width.
    void WrapHeadings() { wrapHeadings_ = true; }

private:
    // The text of cell (col, row) as shown, row 0 being the header row.
    std::string ShownCell(int col, int row) const;

    const TStringGrid& grid_;
    bool frozen_ = false;
    std::map<int, std::vector<std::string>> frozenRows_;  // by grid row
    int rows_;  // data rows shown (the grid's rows below the header)
    int cols_;
    bool wrapHeadings_ = false;
};

class TStringGridView : public QTableView {
    Q_OBJECT
public:
    // `objectName` is the grid's name; the view shows `grid` until destroyed.
    TStringGridView(const TStringGrid& grid, QWidget* parent = nullptr);

    // Shows the grid as it is now, when its revision moved since the last
    // time; column widths follow the grid where the grid's own width changed.
    void Reload();

    // Shows only the columns with a text in some cell, and is as wide as they
    // are, for short grids of many columns of which few are filled.
    void FitColumnsShown();
    // Long headings on two lines: a table of many figures fits a laptop's width.
    void WrapHeadings();
    // As high as its rows need, up to `rows` rows: a table of a row per group
    // and one for all shows its last row without scrolling.
    void FitHeightToRows(int rows);

    // Keeps the cell clear of the fixed column shown over the scrolled view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // The text shown in cell (col, row), row 0 being the header row.
    QString CellText(int col, int row) const;

    // The header's arrow: column `col` sorted ascending or descending; -1 shows none.
    void ShowSortOrder(int col, bool ascending);

    // See TStringGridModel::Freeze: the rows in view are kept.
    void Freeze();
    void Thaw() { model_->Thaw(); }

signals:
    // A click on the header cell of column `col`.
    void HeaderCellClicked(int col);
    // "Save as CSV…" chosen in the context menu.
    void CsvAsked();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    // The fixed column stays in view when the grid scrolls sideways: a
    // second view of the same model and selection shows it over the first.
    void MakeFrozenColumn();
    void PlaceFrozenColumn();
    QTableView* frozen_ = nullptr;

    const TStringGrid& grid_;
    TStringGridModel* model_;
    std::vector<int> appliedWidths_;
    bool fitColumnsShown_ = false;
    int fitRows_ = 0;
    void FitHeight();
    std::optional<uint64_t> shownRevision_;
};
