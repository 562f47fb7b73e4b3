#pragma once
// The log on screen: the workspace's lines, read as they are painted. A
// season's log holds a line or two per stem; a text document of it would
// hold the whole text again, several times over, and lay it out.

#include <map>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>

class TLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    TLogModel(const std::vector<std::string>& lines, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Takes the lines as they are now.
    void Reload();
    // Shows the rows `first` to `last` as they are now, and nothing else,
    // until Thaw: another thread may change the lines meanwhile.
    void Freeze(int first, int last);
    void Thaw();

private:
    const std::vector<std::string>& lines_;
    int rows_ = 0;
    bool frozen_ = false;
    std::map<int, std::string> frozenRows_;
};

class TLogView : public QListView {
    Q_OBJECT
public:
    // `objectName` names the view; it shows `lines` until destroyed.
    TLogView(const std::vector<std::string>& lines, const QString& objectName, QWidget* parent = nullptr);

    // Shows the lines as they are now, keeping the place scrolled to.
    void Reload();
    // See TLogModel::Freeze: the rows in view are kept.
    void Freeze();
    void Thaw();

    // The whole log as shown, a line each.
    QString toPlainText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The chosen lines to the clipboard, in their order.
    void CopySelection();

    TLogModel* model_;
};
