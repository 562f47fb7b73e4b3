#pragma once
// The main window: command buttons on top, settings and selection lists on
// the left, pages of charts, tables, settings and the log on the right.
//
// A thin layer over the workspace: before an operation the window copies
// what the user typed, ticked and picked into the workspace, runs the
// operation, and then shows the workspace again.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "analysis/Workspace.h"
#include "app/QtUserInterface.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TChartView;
class TSeasonLegend;
class TSeasonView;
class TLogView;
class TStringGridView;
class TUpDownControl;
struct TSettingDecl;

class TfrmMainFormTrevald : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMainFormTrevald(QWidget* parent = nullptr);
    ~TfrmMainFormTrevald() override;

    TWorkspace& Workspace() { return ws_; }
    TQtUserInterface& UserInterface() { return ui_; }

    // Opens files as if they had been chosen in the open dialog.
    void OpenFiles(const QStringList& paths);
    // "Run calculation".
    void RunCalculation();
    // Every setting at its default but those given (texts by setting name),
    // for a run that must not depend on the stored settings.
    void UseSettings(const std::map<std::string, std::string>& texts);
    // The download window that Button1 shows.
    void SetDownloadWindow(QDialog* form) { downloadWindow_ = form; }
    // Replaces the open dialog: returns the chosen paths, nullopt when cancelled.
    using TFileChooser = std::function<std::optional<QStringList>()>;
    void SetFileChooser(TFileChooser chooser) { chooseFiles_ = std::move(chooser); }
    // The results as an xlsx workbook or a PDF report at `path`; an empty
    // text when written, else what went wrong.
    QString ExportWorkbook(const QString& path);
    QString ExportReport(const QString& path);
    // Saves a picture of every page into `folder`; false when one could not be written.
    bool SavePagePictures(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dragged onto any part of the window, charts included, are opened.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout.
    void FitToScreen();
    // The size, place and panel width of the last run; false when none is stored.
    bool RestoreWindowState();
    void SaveWindowState() const;
    QWidget* BuildTopBar();
    QWidget* BuildLeftPanel();
    void BuildMenus();
    // Every page's name as a button, in rows that wrap, above the pages.
    QWidget* BuildPageBar();
    // The page bar and the View menu follow the pages' captions, visibility and the current page.
    void ShowPageNames();
    // Files opened lately, newest first, in File > Open recent.
    void RememberRecentFiles(const QStringList& paths);
    void ShowRecentFiles();
    // Pages, charts, grids and memos as the output catalogue declares them.
    QTabWidget* BuildPages();
    TStringGridView* SizedGridView(const TStringGrid& grid);
    std::vector<QWidget*> ChartsOn(const std::string& page);
    std::vector<QWidget*> TablesOn(const std::string& page);  // grids, then memos
    void LayOutStacked(QWidget* page, const std::string& name);
    void LayOutBeside(QWidget* page, const std::string& name);
    void LayOutSplit(QWidget* page, const std::string& name);
    void LayOutControls(QWidget* page, const std::string& name);
    void LayOutRow(QWidget* page, const std::string& name);
    QWidget* BuildPanel5();
    void ConnectHandlers();

    // Handlers.
    void bttnOpenClick();
    void bttnCalculateClick();
    void bttnResetClick();
    void Button1Click();
    void bttnWorkbookClick();
    // "Save as CSV…" of a grid or chart: that output as one CSV file.
    void SaveCsv(const std::string& output);
    void bttnReportClick();
    // Asks where to save an export; empty when cancelled.
    QString AskSavePath(const QString& caption, const QString& suffix, const QString& filter);
    void bttnCopyRawDataClick();
    void bttnCopyRawTrianlgeClick();
    void RadioGroup1Click(int itemIndex);
    void CheckListBoxMachineNameClick();
    void CheckBox1Click();
    void UpDown1Click(int position);
    void sgDataFixedCellClick(TStringGrid& grid, int col);
    // The group whose classes the calibration page's charts show.
    void cbxHqcClassGroupChange(int index);
    void ShowControlClassGroups();
    // The season page: its heatmap (a double click drills down) and the button back.
    QWidget* BuildSeasonPage(QWidget* page);
    void ShowSeason();

    // Runs one workspace operation between copying the controls in and
    // showing the workspace; errors that escape it go to the error box.
    void Run(const std::function<void()>& operation, bool busy);
    void PushInputs();
    // The field of a setting, made once and kept by its name.
    QWidget* SettingField(const TSettingDecl& setting);
    void ShowWorkspace();
    void ShowLists();
    void ShowCharts();
    // Marks every settings field whose text its setting cannot read.
    void MarkSettingFields();

    TQtUserInterface ui_;
    TWorkspace ws_;
    TFileChooser chooseFiles_;
    QPointer<QDialog> downloadWindow_;

    QPushButton* bttnOpen_ = nullptr;
    QComboBox* cbxHqcClassGroup_ = nullptr;
    QPushButton* bttnReset_ = nullptr;
    QPushButton* bttnCalculate_ = nullptr;
    QPushButton* Button1_ = nullptr;
    QPushButton* bttnWorkbook_ = nullptr;
    QPushButton* bttnReport_ = nullptr;
    QSplitter* panels_ = nullptr;  // the left panel beside the pages
    QMenu* recentMenu_ = nullptr;
    std::vector<QAction*> pageActions_;      // per page, in page order
    std::vector<QToolButton*> pageButtons_;  // per page, in page order
    QGroupBox* RadioGroup1_ = nullptr;
    QButtonGroup* radioItems_ = nullptr;
    QLabel* lblGrpCategory_ = nullptr;
    QListWidget* CheckListBoxMachineName_ = nullptr;
    QListWidget* CheckListBoxMachine_ = nullptr;
    QListWidget* chkbxSpecies_ = nullptr;
    QDateTimeEdit* DatePickStart_ = nullptr;
    QDateTimeEdit* DatePickEnd_ = nullptr;
    QTabWidget* PageControl1_ = nullptr;
    QTableWidget* sgFileAccount_ = nullptr;
    QWidget* Panel5_ = nullptr;
    QRadioButton* rbtnDBH_ = nullptr;
    QRadioButton* rbtnVol_ = nullptr;
    QCheckBox* CheckBox1_ = nullptr;
    TLogView* Memo1_ = nullptr;
    QPlainTextEdit* Memo2_ = nullptr;
    TUpDownControl* UpDown1_ = nullptr;
    TSeasonView* seasonView_ = nullptr;
    TSeasonLegend* seasonLegend_ = nullptr;
    QComboBox* cbxSeasonMeasure_ = nullptr;
    QComboBox* cbxSeasonOrder_ = nullptr;
    QPushButton* bttnSeasonWhole_ = nullptr;
    QLabel* lblSeasonNote_ = nullptr;
    std::map<std::string, TChartView*> charts_;
    std::map<std::string, TStringGridView*> grids_;
    std::map<std::string, QWidget*> pages_;
    std::map<std::string, QWidget*> memos_;
    std::map<std::string, QWidget*> settingFields_;  // by setting name
};
