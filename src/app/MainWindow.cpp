/*
 * Builds the main window and carries values between its widgets and the workspace `ws_`, which
 * does the calculating. Most handlers go through Run: PushInputs copies the widgets into the
 * workspace, the operation works there, and ShowWorkspace writes the result back to the widgets.
 * OpenFiles follows the same path but does the reading off the GUI thread, with the grids and the
 * log frozen meanwhile. Handlers are connected while ShowWorkspace runs, so its updates must not
 * set off new operations. Settings and window state are read at construction and saved on closing.
 */
#include "app/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Version.h"
#include "analysis/FileKinds.h"
#include "analysis/Grouping.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/SpeciesClass.h"
#include "analysis/Translation.h"
#include "app/ChartView.h"
#include "app/CoreText.h"
#include "app/FlowLayout.h"
#include "app/HelpMenu.h"
#include "app/LogView.h"
#include "app/MainWindowParts.h"
#include "app/OpenRunner.h"
#include "app/Report.h"
#include "app/SettingField.h"
#include "app/SettingsStore.h"
#include "app/StringGridView.h"
#include "app/UpDownControl.h"
#include "app/WindowRules.h"
#include "export/Csv.h"
#include "export/Workbook.h"

namespace {

constexpr int kClientWidth = 1523;
constexpr int kClientHeight = 683;
constexpr int kTopBarHeight = 41;
constexpr int kLeftPanelWidth = 233;
// Room a window manager's title bar and borders take around the client area.
const QSize kFrameAllowance(16, 48);
constexpr int kRecentFiles = 8;
// The window's own state, kept apart from the analysis settings.
const char* const kWindowGroup = "Window";

// For reading only here; SaveWindowState and RememberRecentFiles take WritableSettings instead.
QSettings WindowStore() { return StoredSettings(); }

// The workspace takes a single char, so a locale whose decimal point is longer than one character
// or outside ASCII falls back to '.'. A comma locale gives ','.
char LocaleDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

QDateTimeEdit* DatePicker(const char* name) {
    auto* picker = Named(new QDateTimeEdit, name);
    // UTC has no daylight-saving gaps, so no date and time shown here can be shifted for not
    // existing in local time.
    picker->setTimeSpec(Qt::UTC);  // the picker only carries the fields
    picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    picker->setCalendarPopup(true);
    picker->setMinimumDate(QDate(1900, 1, 1));
    return picker;
}

QListWidgetItem* CheckItem(const QString& text, bool checked) {
    // Made without a parent: the list it is added to becomes its owner.
    auto* item = new QListWidgetItem(text);
    item->setToolTip(text);  // the whole text where the list is too narrow for it
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// The group list by each group's `shown` text (its display text, or its key
// in the hidden list), with its tick.
void ShowGroupList(QListWidget* list, const std::vector<TGroup>& groups, std::string TGroup::* shown) {
    // Setting a check state emits itemChanged, which is connected to CheckListBoxMachineNameClick.
    // Without the blocker, showing the workspace would start another calculation from inside
    // itself.
    const QSignalBlocker block(list);
    // The items are rebuilt only when the count or a text differs. Otherwise the ticks alone are
    // updated, which keeps the list's scroll position and selection after a click.
    bool same = list->count() == static_cast<int>(groups.size());
    for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == Text(groups[size_t(i)].*shown);
    if (!same) {
        list->clear();
        for (const TGroup& group : groups) list->addItem(CheckItem(Text(group.*shown), group.ticked));
    }
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(groups[size_t(i)].ticked ? Qt::Checked : Qt::Unchecked);
}

// Leading words of log lines the open writes, for the translation (TrLine
// translates them where the log is shown).
[[maybe_unused]] const char* const kOpenLogWords[] = {TrMark("hpr", "Sista avverknignstidpunkt")};

void ShowMemo(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) texts << Text(TrLine(line));
    const QString text = texts.join(QLatin1Char('\n'));
    // Setting the text resets the cursor and the scroll position, so an unchanged memo is left
    // alone.
    if (memo->toPlainText() != text) memo->setPlainText(text);
}

void ShowFileAccount(QTableWidget* table, const std::vector<TFileAccount>& files) {
    table->setRowCount(static_cast<int>(files.size()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const TFileAccount& a = files[size_t(r)];
        // The order here is the column order. Columns 0 and 7 are texts, 1 to 6 are counts; the
        // alignment test below and the loop bound of 8 depend on this and must change with it.
        const QString cells[] = {Text(a.file),
                                 QString::number(a.stemsRead),
                                 QString::number(a.withAverage),
                                 QString::number(a.firstOnly),
                                 QString::number(a.withoutProfile),
                                 QString::number(a.felledSkipped),
                                 QString::number(a.analysedOnFirst),
                                 Text(a.note)};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0 && c < 7)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else
                item->setToolTip(cells[c]);  // a long path or note whole, where its column cuts it
            // The table owns the item and deletes the one it replaces, so refilling the same rows
            // leaks nothing.
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
}

QStringList LocalFiles(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    // Links that are not local files are dropped. An empty result tells eventFilter that the drag
    // is not for the window.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace

TfrmMainFormTrevald::TfrmMainFormTrevald(QWidget* parent) : QMainWindow(parent), ws_(ui_) {
    setObjectName(QStringLiteral("frmMainFormTrevald"));
    ui_.SetWindow(this);

    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(BuildTopBar());
    panels_ = Named(new QSplitter(Qt::Horizontal), "SplitterPanels");
    panels_->setChildrenCollapsible(false);
    panels_->addWidget(BuildLeftPanel());
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 2, 0, 0);
    rightLayout->setSpacing(2);
    // The pages come before the page bar and the View menu, as both walk the tabs of PageControl1_
    // to make one entry for each.
    QTabWidget* pages = BuildPages();
    rightLayout->addWidget(BuildPageBar());
    rightLayout->addWidget(pages, 1);
    panels_->addWidget(right);
    panels_->setStretchFactor(1, 1);
    panels_->setSizes({kLeftPanelWidth, kClientWidth - kLeftPanelWidth});
    outer->addWidget(panels_, 1);
    setCentralWidget(central);
    // Fills pageActions_, which ShowPageNames reads for every tab. It therefore has to run before
    // anything below can change the current page.
    BuildMenus();
    // Comes after all the builders, since it looks up fields, grids and charts that they create.
    ConnectHandlers();

    setWindowTitle(QStringLiteral("hprTrevald v" HPRTREVALD_VERSION));
    // The stored settings go into the workspace first; the fields get them from ShowWorkspace at
    // the end of the constructor. An earlier PushInputs would overwrite them with the fields'
    // initial contents.
    LoadSettings(ws_);
    ws_.decimalSeparator = LocaleDecimalSeparator();
    PageControl1_->setCurrentIndex(0);
    setAcceptDrops(true);
    // The filter sits on the application because a drag over a child widget is delivered to that
    // child, not to the window.
    QApplication::instance()->installEventFilter(this);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Falls back to a size fitted to the screen when no geometry is stored or Qt rejects the
    // stored one.
    if (!RestoreWindowState()) FitToScreen();
    ShowRecentFiles();
    ShowWorkspace();
}

TfrmMainFormTrevald::~TfrmMainFormTrevald() {
    // The grid views read the workspace's grids, which go before the widgets would.
    delete takeCentralWidget();
}

// ---- layout -----------------------------------------------------------------

void TfrmMainFormTrevald::FitToScreen() {
    // The constants describe the client area without the status bar, whose height is added here.
    const QSize wanted(kClientWidth, kClientHeight + statusBar()->sizeHint().height());
    QScreen* screen = this->screen();
    if (!screen) {
        resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize size = FitWindowSize(wanted, available, kFrameAllowance);
    resize(size);
    // A window cut to the screen starts at its corner, where all of it shows.
    if (size != wanted) move(available.topLeft());
    // A larger screen is used whole rather than leaving a third of it empty:
    // maximised where a window manager does that, else filling the area.
    if (WindowFillsScreen(wanted + kFrameAllowance, available.size())) {
        // The geometry set here excludes the frame, so its room is taken off: an available area of
        // 1920 by 1040 gives a window of 1904 by 992. It is set before the maximised state, so it
        // remains as the size where maximising has no effect.
        setGeometry(QRect(available.topLeft(), available.size() - kFrameAllowance));
        setWindowState(Qt::WindowMaximized);
    }
}

bool TfrmMainFormTrevald::RestoreWindowState() {
    QSettings store = WindowStore();
    store.beginGroup(QLatin1String(kWindowGroup));
    const QByteArray geometry = store.value(QStringLiteral("Geometry")).toByteArray();
    // The panel widths are restored only together with a valid geometry. On false the caller
    // chooses the size and the splitter keeps the widths set in the constructor.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) return false;
    panels_->restoreState(store.value(QStringLiteral("Panels")).toByteArray());
    return true;
}

void TfrmMainFormTrevald::SaveWindowState() const {
    QSettings store = WritableSettings();
    store.beginGroup(QLatin1String(kWindowGroup));
    // The keys must match those that RestoreWindowState reads.
    store.setValue(QStringLiteral("Geometry"), saveGeometry());
    store.setValue(QStringLiteral("Panels"), panels_->saveState());
}

QWidget* TfrmMainFormTrevald::BuildTopBar() {
    auto* panel = Named(new QWidget, "Panel1");
    panel->setFixedHeight(kTopBarHeight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 6, 8, 6);
    // The underlined letters do not clash with the menus' (F, E, V, H).
    bttnOpen_ = Button("bttnOpen", "&Open hpr-files..");
    bttnReset_ = Button("bttnReset", "&Reset");
    bttnCalculate_ = Button("bttnCalculate", "Run &calculation");
    Button1_ = Button("Button1", "&Download from Verdalo ftp...");
    bttnWorkbook_ = Button("bttnWorkbook", "Export &workbook…");
    bttnReport_ = Button("bttnReport", "Re&port…");
    for (QPushButton* b : {bttnOpen_, bttnReset_, bttnCalculate_, Button1_, bttnWorkbook_, bttnReport_})
        layout->addWidget(b);
    layout->addStretch(1);
    return panel;
}

void TfrmMainFormTrevald::BuildMenus() {
    // `slot` may be a member function of this class or of a base, or a lambda, hence the auto
    // parameter. The text is read as UTF-8 because several entries contain an ellipsis character.
    auto action = [this](QMenu* menu, const char* name, const char* text, auto slot,
                         QKeySequence keys = {}) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    action(file, "actOpen", "&Open…", &TfrmMainFormTrevald::bttnOpenClick, QKeySequence::Open);
    recentMenu_ = file->addMenu(QStringLiteral("Open &recent"));
    recentMenu_->setObjectName(QStringLiteral("menuRecent"));
    file->addSeparator();
    action(file, "actWorkbook", "Export &workbook…", &TfrmMainFormTrevald::bttnWorkbookClick);
    action(file, "actReport", "&Report…", &TfrmMainFormTrevald::bttnReportClick);
    action(file, "actDownload", "&Download…", &TfrmMainFormTrevald::Button1Click);
    file->addSeparator();
    action(file, "actQuit", "&Quit", &QWidget::close, QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    action(edit, "actCopyRawData", "&Copy raw data", &TfrmMainFormTrevald::bttnCopyRawDataClick);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menuView"));
    // The group is exclusive, so checking one page's action unchecks the one before.
    auto* pages = new QActionGroup(this);
    for (int i = 0; i < PageControl1_->count(); ++i) {
        QAction* a = view->addAction(PageControl1_->tabText(i));
        a->setObjectName(QStringLiteral("actPage") + PageControl1_->widget(i)->objectName());
        a->setCheckable(true);
        pages->addAction(a);
        // The index is captured for good. This works because pages are hidden with setTabVisible
        // rather than removed, so each keeps its index; inserting or removing a tab later would
        // make the actions and the page buttons point at the wrong pages.
        connect(a, &QAction::triggered, this, [this, i] { PageControl1_->setCurrentIndex(i); });
        pageActions_.push_back(a);
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    action(help, "actGuide", "User's &guide", [this] { ShowGuide(this); }, QKeySequence::HelpContents);
    action(help, "actAbout", "&About hprTrevald", [this] {
        QMessageBox::about(this, QStringLiteral("About hprTrevald"), AboutText());
    });
}

QWidget* TfrmMainFormTrevald::BuildPageBar() {
    auto* bar = Named(new QWidget, "PageBar");
    auto* flow = new TFlowLayout(bar);
    // One button for each tab in tab order, so pageButtons_ shares its index with the tabs and
    // with pageActions_.
    for (int i = 0; i < PageControl1_->count(); ++i) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("bttnPage") + PageControl1_->widget(i)->objectName());
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Reached with the Tab key, but a mouse click does not take the keyboard focus from the
        // field or grid in use.
        button->setFocusPolicy(Qt::TabFocus);
        // The current page stands out by its colours, not a bolder font that would need more room.
        button->setStyleSheet(QStringLiteral("QToolButton { padding: 2px 4px; border: 1px solid transparent; }"
                                             "QToolButton:hover { border-color: palette(mid); }"
                                             "QToolButton:checked { background: palette(highlight);"
                                             " color: palette(highlighted-text); border-color: palette(dark); }"));
        connect(button, &QToolButton::clicked, this, [this, i] { PageControl1_->setCurrentIndex(i); });
        flow->addWidget(button);
        pageButtons_.push_back(button);
    }
    // The bar names every page, so the tabs' own row (a scroller when it is too narrow) goes.
    PageControl1_->tabBar()->hide();
    PageControl1_->setDocumentMode(true);
    // Connected while the window is still being built; the View menu's actions have to exist by
    // the first page change.
    connect(PageControl1_, &QTabWidget::currentChanged, this, [this] { ShowPageNames(); });
    return bar;
}

// Copies caption, visibility and current state from the tabs, which are the source for both the
// View menu and the page bar. Runs at each page change and at the end of ShowWorkspace. at()
// throws if either list is shorter than the number of tabs.
void TfrmMainFormTrevald::ShowPageNames() {
    for (int i = 0; i < PageControl1_->count(); ++i) {
        const QString text = PageControl1_->tabText(i);
        const bool shown = PageControl1_->isTabVisible(i), current = i == PageControl1_->currentIndex();
        QAction* action = pageActions_.at(size_t(i));
        action->setText(text);
        action->setVisible(shown);
        action->setChecked(current);
        QToolButton* button = pageButtons_.at(size_t(i));
        button->setText(text);
        button->setVisible(shown);
        button->setChecked(current);
    }
}

void TfrmMainFormTrevald::RememberRecentFiles(const QStringList& paths) {
    QSettings store = WritableSettings();
    store.beginGroup(QLatin1String(kWindowGroup));
    QStringList recent = store.value(QStringLiteral("RecentFiles")).toStringList();
    for (const QString& path : paths) {
        // Absolute paths make the same file compare equal whichever folder it was named from, so
        // it is not listed twice.
        const QString full = QFileInfo(path).absoluteFilePath();
        // Each path moves to the front, so the last one opened ends up first: with A, B stored,
        // opening B and C gives C, B, A.
        recent.removeAll(full);
        recent.prepend(full);
    }
    // Cut after all paths are in, so opening more than kRecentFiles files at once keeps the last
    // ones of them.
    store.setValue(QStringLiteral("RecentFiles"), recent.mid(0, kRecentFiles));
    store.endGroup();
    ShowRecentFiles();
}

void TfrmMainFormTrevald::ShowRecentFiles() {
    QSettings store = WindowStore();
    store.beginGroup(QLatin1String(kWindowGroup));
    const QStringList recent = store.value(QStringLiteral("RecentFiles")).toStringList();
    // Rebuilt from the store rather than from a list in memory, so the store remains the one place
    // where the recent files are kept.
    recentMenu_->clear();
    for (const QString& path : recent) {
        QAction* a = recentMenu_->addAction(QFileInfo(path).fileName());
        a->setToolTip(path);
        a->setStatusTip(path);
        // The path is captured by value, since the action outlives this loop and the list it
        // reads.
        connect(a, &QAction::triggered, this, [this, path] { OpenFiles({path}); });
    }
    recentMenu_->setEnabled(!recent.isEmpty());
}

QWidget* TfrmMainFormTrevald::BuildLeftPanel() {
    auto* panel = Named(new QWidget, "Panel2");
    panel->setMinimumWidth(kLeftPanelWidth);  // wider by the splitter at its right
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 8);

    for (const TSettingDecl& setting : SettingsCatalogue()) {
        // Only the settings of this group stand in the left panel.
        if (setting.group != TSettingGroup::Stems) continue;
        QWidget* field = SettingField(setting);
        auto* caption = new QLabel(QString::fromUtf8(setting.label));
        caption->setBuddy(field);
        layout->addWidget(caption);
        layout->addWidget(field);
    }

    RadioGroup1_ = Named(new QGroupBox(QStringLiteral("Group per machine or week")), "RadioGroup1");
    auto* radioLayout = new QVBoxLayout(RadioGroup1_);
    radioItems_ = new QButtonGroup(RadioGroup1_);
    // The ids are 0 for harvester and 1 for week. RadioGroup1Click tests for 1 and ShowWorkspace
    // finds the button by the number of ws_.grouping, so order, ids and the enumeration must
    // agree.
    int id = 0;
    for (const char* item : {GroupingName(TGrouping::Harvester), GroupingName(TGrouping::Week)}) {
        auto* radio = new QRadioButton(QString::fromUtf8(item));
        radioItems_->addButton(radio, id++);
        radioLayout->addWidget(radio);
    }
    // Checked before ConnectHandlers connects the group, so this does not count as a click.
    radioItems_->button(0)->setChecked(true);
    layout->addWidget(RadioGroup1_);

    lblGrpCategory_ = Named(new QLabel(Shown(ws_.lblGrpCategory)), "lblGrpCategory");
    layout->addWidget(lblGrpCategory_);
    CheckListBoxMachineName_ = Named(new QListWidget, "CheckListBoxMachineName");
    // A name wider than the panel shows its start and end, whole in its tooltip,
    // rather than a scroll bar; the splitter widens the panel.
    CheckListBoxMachineName_->setTextElideMode(Qt::ElideMiddle);
    CheckListBoxMachineName_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(CheckListBoxMachineName_, 1);
    // Never shown: it holds the groups' keys in the same row order as the visible list holds their
    // display texts.
    CheckListBoxMachine_ = Named(new QListWidget, "CheckListBoxMachine");
    CheckListBoxMachine_->hide();
    layout->addWidget(CheckListBoxMachine_);

    auto* speciesLabel = Named(new QLabel(QStringLiteral("Species:")), "Label2");
    chkbxSpecies_ = Named(new QListWidget, "chkbxSpecies");
    for (const char* species : kSpeciesClassNames)
        chkbxSpecies_->addItem(CheckItem(Shown(species), true));
    // Room for three rows, the frame and a little slack. The row height is measured on the first
    // item, so the items must already be in the list.
    chkbxSpecies_->setFixedHeight(3 * chkbxSpecies_->sizeHintForRow(0) + 2 * chkbxSpecies_->frameWidth() + 4);
    layout->addWidget(speciesLabel);
    layout->addWidget(chkbxSpecies_);

    DatePickStart_ = DatePicker("DatePickStart");
    DatePickEnd_ = DatePicker("DatePickEnd");
    layout->addWidget(Named(new QLabel(QStringLiteral("Start date:")), "Label3"));
    layout->addWidget(DatePickStart_);
    layout->addWidget(Named(new QLabel(QStringLiteral("End date:")), "Label4"));
    layout->addWidget(DatePickEnd_);
    return panel;
}


void TfrmMainFormTrevald::ConnectHandlers() {
    connect(bttnOpen_, &QPushButton::clicked, this, &TfrmMainFormTrevald::bttnOpenClick);
    connect(bttnCalculate_, &QPushButton::clicked, this, &TfrmMainFormTrevald::bttnCalculateClick);
    connect(bttnReset_, &QPushButton::clicked, this, &TfrmMainFormTrevald::bttnResetClick);
    connect(Button1_, &QPushButton::clicked, this, &TfrmMainFormTrevald::Button1Click);
    connect(bttnWorkbook_, &QPushButton::clicked, this, &TfrmMainFormTrevald::bttnWorkbookClick);
    connect(bttnReport_, &QPushButton::clicked, this, &TfrmMainFormTrevald::bttnReportClick);
    // The name is copied into each lambda by `name = name`; a structured binding could not be
    // captured directly before C++20.
    for (auto& [name, chart] : charts_) {
        connect(chart, &TChartView::WorkbookAsked, this, &TfrmMainFormTrevald::bttnWorkbookClick);
        connect(chart, &TChartView::ReportAsked, this, &TfrmMainFormTrevald::bttnReportClick);
        connect(chart, &TChartView::CsvAsked, this, [this, name = name] { SaveCsv(name); });
    }
    for (auto& [name, grid] : grids_)
        connect(grid, &TStringGridView::CsvAsked, this, [this, name = name] { SaveCsv(name); });
    // A change of choice emits this twice, once for the button switched off and once for the one
    // switched on. Only the latter may run the handler.
    connect(radioItems_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) RadioGroup1Click(id);
    });
    connect(CheckListBoxMachineName_, &QListWidget::itemChanged, this,
            [this](QListWidgetItem*) { CheckListBoxMachineNameClick(); });
    connect(CheckBox1_, &QCheckBox::toggled, this, &TfrmMainFormTrevald::CheckBox1Click);
    // The classes of the machine page follow the choice at once where results are shown.
    connect(rbtnDBH_, &QRadioButton::toggled, this, [this] {
        if (ws_.resultsCurrent && ws_.rbtnDBH != rbtnDBH_->isChecked()) bttnCalculateClick();
    });
    // Line edits are checked at every keystroke. Fields of other kinds are marked by
    // MarkSettingFields when the workspace is shown.
    for (const TSettingDecl& setting : SettingsCatalogue())
        if (auto* edit = qobject_cast<QLineEdit*>(settingFields_.at(setting.name)))
            connect(edit, &QLineEdit::textChanged, this, [this, edit, &setting](const QString& text) {
                MarkSettingField(edit, setting, SettingError(setting, text.toStdString()));
            });
    connect(UpDown1_, &TUpDownControl::Clicked, this, &TfrmMainFormTrevald::UpDown1Click);
    // The header clicks pass the workspace's own grid, not the view, because the sorting is done
    // on the data.
    connect(grids_.at("sgData"), &TStringGridView::HeaderCellClicked, this,
            [this](int col) { sgDataFixedCellClick(ws_.sgData, col); });
    connect(grids_.at("sgDataTriangle"), &TStringGridView::HeaderCellClicked, this,
            [this](int col) { sgDataFixedCellClick(ws_.sgDataTriangle, col); });
}

// ---- handlers ---------------------------------------------------------------

void TfrmMainFormTrevald::bttnOpenClick() {
    std::optional<QStringList> chosen;
    // When chooseFiles_ is set it takes the dialog's place, which lets files be chosen without a
    // user at the screen.
    if (chooseFiles_) {
        chosen = chooseFiles_();
    } else {
        const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                                QtFileFilter(QString::fromStdString(OpenDialogFilter())));
        if (!files.isEmpty()) chosen = files;
    }
    if (!chosen || chosen->isEmpty()) {
        // A cancelled dialog still reaches the workspace, as nullopt, so that the workspace
        // decides what a cancelled open means.
        Run([this] { ws_.bttnOpenClick(std::nullopt); }, false);
        return;
    }
    OpenFiles(*chosen);
}

void TfrmMainFormTrevald::OpenFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& file : files) paths.push_back(file.toStdString());
    // All widget values are copied before the work leaves the GUI thread, because widgets may be
    // read on that thread alone.
    PushInputs();
    {
        const TBusyScope wait(ui_, true);
        // The grid views paint copies while the worker fills the grids.
        grids_.at("sgDataTriangle")->ShowSortOrder(-1, true);
        // Every view is frozen before the worker starts. A repaint in the middle of the open would
        // otherwise read strings that the worker is changing.
        for (auto& [name, view] : grids_) view->Freeze();
        Memo1_->Freeze();
        // `paths` is captured by reference and the views are thawed right after this call, so it
        // must not return before the work is done.
        RunOffGuiThread(this, ui_, [this, &paths] {
            // Caught inside the work itself, so that no exception has to cross from the worker to
            // the GUI thread.
            try {
                ws_.bttnOpenClick(paths);
            } catch (const std::exception& e) {
                ui_.ShowError(e.what());
            }
        });
        // Thawed before ShowWorkspace below, whose Reload calls have to read the real lines and
        // cells again.
        for (auto& [name, view] : grids_) view->Thaw();
        Memo1_->Thaw();
    }
    // A run without a user at the screen (a report) leaves the user's list alone.
    if (!ui_.Unattended()) RememberRecentFiles(files);
    ShowWorkspace();
    // Files of a kind with outputs of its own and no stems: its page, not an empty scatter.
    if (ws_.hprData.stem.empty())
        for (const TFileKindDecl& kind : FileKinds()) {
            // Takes the first loaded kind that has outputs of its own and then stops, whether or
            // not a page for it was found. Without such a page the current one stays.
            if (!kind.outputs || !kind.loaded(ws_)) continue;
            const auto page = std::find_if(Outputs().pages.begin(), Outputs().pages.end(),
                                           [&kind](const TPageDecl& p) { return p.source == *kind.outputs; });
            if (page != Outputs().pages.end()) PageControl1_->setCurrentWidget(pages_.at(page->name));
            break;
        }
}

void TfrmMainFormTrevald::bttnCalculateClick() {
    // Column -1 matches no column, so the sort mark of an earlier header click is cleared before
    // the rows change.
    grids_.at("sgData")->ShowSortOrder(-1, true);
    Run([this] { ws_.bttnCalculateClick(); }, true);
}

void TfrmMainFormTrevald::RunCalculation() { bttnCalculateClick(); }

void TfrmMainFormTrevald::bttnResetClick() {
    // Both sortable grids lose their sort mark, as a reset concerns the data of both.
    for (const char* name : {"sgData", "sgDataTriangle"}) grids_.at(name)->ShowSortOrder(-1, true);
    Run([this] { ws_.bttnResetClick(); }, false);
}

void TfrmMainFormTrevald::Button1Click() {
    // exec blocks until the download window is closed. Without a download window the button does
    // nothing.
    if (downloadWindow_) downloadWindow_->exec();
}

QString TfrmMainFormTrevald::AskSavePath(const QString& caption, const QString& suffix, const QString& filter) {
    QString path = QFileDialog::getSaveFileName(this, caption, QStringLiteral("hprTrevald") + suffix, filter);
    // A name typed without its ending gets it: "result" becomes "result.xlsx", while "Result.XLSX"
    // stays as typed. An empty path means the dialog was cancelled and must stay empty, because
    // the callers test for that.
    if (!path.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
    return path;
}

QString TfrmMainFormTrevald::ExportWorkbook(const QString& path) {
    // The text returned is the error, empty on success; ExportReport follows the same convention.
    return Text(WriteWorkbook(ws_, path.toStdString()));
}

QString TfrmMainFormTrevald::ExportReport(const QString& path) { return WriteReport(ws_, path); }

void TfrmMainFormTrevald::SaveCsv(const std::string& output) {
    const QString path = AskSavePath(QStringLiteral("Save as CSV"), QStringLiteral(".csv"),
                                     QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    // `output` is the name of a chart or grid, as captured in ConnectHandlers.
    if (const std::string error = WriteOutputCsv(ws_, output, path.toStdString()); !error.empty())
        ui_.ShowError(error);
}

void TfrmMainFormTrevald::bttnWorkbookClick() {
    // Asked before the file dialog, so that nobody picks a name for an export that is then
    // refused.
    if (const std::string refusal = ws_.ExportRefusal(); !refusal.empty()) return ui_.ShowMessage(refusal);
    const QString path = AskSavePath(QStringLiteral("Export workbook"), QStringLiteral(".xlsx"),
                                     QStringLiteral("Excel workbooks (*.xlsx)"));
    if (path.isEmpty()) return;
    // Started only after the dialog has closed; it lasts to the end of the function, so it also
    // covers the error message.
    TBusyScope busy(ui_, true);
    if (const QString error = ExportWorkbook(path); !error.isEmpty()) ui_.ShowError(error.toStdString());
}

void TfrmMainFormTrevald::bttnReportClick() {
    // The same order as for the workbook: refusal, path, busy state, writing.
    if (const std::string refusal = ws_.ExportRefusal(); !refusal.empty()) return ui_.ShowMessage(refusal);
    const QString path =
        AskSavePath(QStringLiteral("Report"), QStringLiteral(".pdf"), QStringLiteral("PDF documents (*.pdf)"));
    if (path.isEmpty()) return;
    TBusyScope busy(ui_, true);
    if (const QString error = ExportReport(path); !error.isEmpty()) ui_.ShowError(error.toStdString());
}

void TfrmMainFormTrevald::bttnCopyRawDataClick() {
    // Reads the workspace as it stands, without Run, so edits not yet pushed from the fields have
    // no effect on the copied text.
    QGuiApplication::clipboard()->setText(Text(ws_.bttnCopyRawDataText()));
}

void TfrmMainFormTrevald::bttnCopyRawTrianlgeClick() {
    QGuiApplication::clipboard()->setText(Text(ws_.bttnCopyRawTrianlgeText()));
}

void TfrmMainFormTrevald::RadioGroup1Click(int itemIndex) {
    // The workspace may refuse the change. Run then shows the workspace again, which puts the
    // radio button back to the grouping in force.
    Run([this, itemIndex] { ws_.RadioGroup1Click(itemIndex == 1 ? TGrouping::Week : TGrouping::Harvester); }, false);
}

void TfrmMainFormTrevald::CheckListBoxMachineNameClick() {
    grids_.at("sgData")->ShowSortOrder(-1, true);
    // The new tick reaches the workspace through PushInputs inside Run, so the handler needs no
    // argument saying which item changed.
    Run([this] { ws_.CheckListBoxMachineNameClick(); }, true);
}

void TfrmMainFormTrevald::CheckBox1Click() {
    const bool shown = CheckBox1_->isChecked();
    // A change of the window alone: the workspace is neither read nor updated, so this does not go
    // through Run.
    Panel5_->setFixedHeight(shown ? kPanel5Tall : kPanel5Short);
    grids_.at("sgNoOfStmsPerMachine")->setVisible(shown);
}

// The position is not used, because PushInputs reads it from the control itself before the
// operation runs.
void TfrmMainFormTrevald::UpDown1Click(int /*position*/) {
    grids_.at("sgDataTriangle")->ShowSortOrder(-1, true);
    Run([this] { ws_.UpDown1Click(); }, false);
}

void TfrmMainFormTrevald::sgDataFixedCellClick(TStringGrid& grid, int col) {
    Run([this, &grid, col] { ws_.sgDataFixedCellClick(grid, col); }, false);
    // Comes after Run, because the click may turn the direction round and ws_.AscendingOrder is
    // right only afterwards. The grid's Name() must be its key in grids_.
    grids_.at(grid.Name())->ShowSortOrder(col, ws_.AscendingOrder);
}

// ---- workspace in and out ---------------------------------------------------

void TfrmMainFormTrevald::Run(const std::function<void()>& operation, bool busy) {
    PushInputs();
    {
        // The inner block ends the busy scope before the progress is closed and the widgets are
        // refilled.
        const TBusyScope wait(ui_, busy);
        try {
            operation();
        } catch (const std::exception& e) {
            ui_.ShowError(e.what());
        }
    }
    ui_.EndProgress();
    ShowWorkspace();
}

void TfrmMainFormTrevald::UseSettings(const std::map<std::string, std::string>& texts) {
    // Starting from the defaults means that a setting missing from `texts` gets its default rather
    // than keeping its last value. Each name must be in the catalogue, since the result of
    // FindSetting is dereferenced unchecked.
    SetDefaultSettings(ws_);
    for (const auto& [name, text] : texts) FindSetting(name)->set(ws_, text);
    ShowWorkspace();  // the fields, which an open reads back
}

QWidget* TfrmMainFormTrevald::SettingField(const TSettingDecl& setting) {
    // A reference to the map's slot, so the new widget is stored by the assignment below. A field
    // is created at the first request and the same one is returned afterwards. PushInputs and
    // ShowWorkspace look up every setting with at(), so every setting must have been requested
    // while the window was built.
    QWidget*& field = settingFields_[setting.name];
    if (!field) field = CreateSettingField(setting);
    return field;
}

// The opposite direction of ShowWorkspace. It has to run before an operation, because
// ShowWorkspace afterwards overwrites the widgets and any edit not pushed would be lost.
void TfrmMainFormTrevald::PushInputs() {
    for (const TSettingDecl& setting : SettingsCatalogue())
        setting.set(ws_, SettingFieldText(settingFields_.at(setting.name), setting));
    // Bounded by both sizes, so a list and an array of different lengths cannot be read past their
    // ends.
    for (int i = 0; i < chkbxSpecies_->count() && i < static_cast<int>(ws_.chkbxSpecies.size()); ++i)
        ws_.chkbxSpecies[size_t(i)] = chkbxSpecies_->item(i)->checkState() == Qt::Checked;
    ws_.DatePickStart = ValueFromDateTime(DatePickStart_->dateTime());
    ws_.DatePickEnd = ValueFromDateTime(DatePickEnd_->dateTime());
    ws_.rbtnDBH = rbtnDBH_->isChecked();
    // The grouping goes in through its click alone, which may refuse it.
    const int groups = std::min(CheckListBoxMachineName_->count(), static_cast<int>(ws_.groups.size()));
    // Rows and groups match by index, since ShowGroupList filled the list in the order of
    // ws_.groups.
    for (int i = 0; i < groups; ++i)
        ws_.groups[size_t(i)].ticked = CheckListBoxMachineName_->item(i)->checkState() == Qt::Checked;
    ws_.UpDown1.position = UpDown1_->Position();
    // Read again at each push, so the workspace follows the locale in force at the time of the
    // operation.
    ws_.decimalSeparator = LocaleDecimalSeparator();
}

void TfrmMainFormTrevald::ShowWorkspace() {
    // The note on a stopped open, if there is one, goes in front of the summary with a space
    // between them.
    const QString stopped = OpenCancelledStatus(Text(ws_.openStoppedAt));
    const QString status = (stopped.isEmpty() ? QString() : stopped + QLatin1Char(' ')) + Text(ws_.openSummary);
    statusBar()->showMessage(status);
    // A long summary runs past the window's edge: the whole of it on hover.
    statusBar()->setToolTip(status);
    bttnCalculate_->setEnabled(ws_.bttnCalculateEnabled);
    // After a cancelled open, Reset is the way to a fresh start (and unlocks the grouping).
    bttnReset_->setEnabled(ws_.bttnResetEnabled || !ws_.openStoppedAt.empty());

    // Writes the workspace's values back, so a field shows what the workspace holds after the push
    // rather than the text as typed.
    for (const TSettingDecl& setting : SettingsCatalogue())
        ShowSettingFieldText(settingFields_.at(setting.name), setting, setting.get(ws_));
    for (int i = 0; i < chkbxSpecies_->count() && i < static_cast<int>(ws_.chkbxSpecies.size()); ++i)
        chkbxSpecies_->item(i)->setCheckState(ws_.chkbxSpecies[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    DatePickStart_->setDateTime(DateTimeFromValue(ws_.DatePickStart));
    DatePickEnd_->setDateTime(DateTimeFromValue(ws_.DatePickEnd));

    {  // The selection is set back without running the click handler again.
        const QSignalBlocker block(radioItems_);
        // The enumeration's number is the button's id from BuildLeftPanel. A number without a
        // button leaves the choice as it is.
        if (QAbstractButton* item = radioItems_->button(static_cast<int>(ws_.grouping))) item->setChecked(true);
    }
    // Files open fix the grouping: shown locked rather than refused after a click.
    const bool groupingFixed = !ws_.flagChangeGrouping;
    // Two conditions must hold: the workspace allows the group box, and no open files fix the
    // grouping.
    RadioGroup1_->setEnabled(ws_.RadioGroup1Enabled && !groupingFixed);
    RadioGroup1_->setToolTip(groupingFixed ? QStringLiteral("Fixed while files are open: \"Reset\" unlocks it.")
                                           : QString());
    lblGrpCategory_->setText(Shown(ws_.lblGrpCategory));
    for (const auto& [name, caption] : ws_.tabCaptions) {
        auto page = pages_.find(name);
        // Captions for names without a page are passed over. The page is found by its widget, so
        // the order of the captions does not matter.
        if (page != pages_.end()) PageControl1_->setTabText(PageControl1_->indexOf(page->second), Shown(caption));
    }
    // Pages of the control measurements only while hqc files are open.
    for (const TPageDecl& page : Outputs().pages)
        PageControl1_->setTabVisible(PageControl1_->indexOf(pages_.at(page.name)), ws_.Shows(page.source));
    (ws_.rbtnDBH ? rbtnDBH_ : rbtnVol_)->setChecked(true);

    // Both lists come from the same groups in the same order, so a row in one is the same group in
    // the other.
    ShowGroupList(CheckListBoxMachineName_, ws_.groups, &TGroup::text);
    ShowGroupList(CheckListBoxMachine_, ws_.groups, &TGroup::key);
    Memo1_->Reload();
    ShowMemo(Memo2_, ws_.Memo2);
    {  // The trend equations whole, one a line.
        const QFontMetrics metrics(Memo2_->font());
        int widest = 0;
        for (const std::string& line : ws_.Memo2) widest = std::max(widest, metrics.horizontalAdvance(Text(line)));
        // Frame and document margin count on both sides. With a widest line of 400, a frame of 1
        // and a margin of 4 the width is 400 + 2 + 8 + 8 = 418; a line of 300 would give 318 and
        // is raised to 330.
        Memo2_->setFixedWidth(std::max(330, widest + 2 * Memo2_->frameWidth() +
                                                 2 * int(Memo2_->document()->documentMargin()) + 8));
    }
    ShowFileAccount(sgFileAccount_, ws_.fileAccount);
    ShowControlClassGroups();
    ShowSeason();
    for (auto& [name, view] : grids_) view->Reload();
    for (auto& [name, chart] : charts_) {
        // Each chart gets its series before its data is shown, so that ShowData finds them in
        // place.
        chart->SetSeries(ws_.SeriesOf(name));  // a series for every group
        chart->ShowData(ws_.charts[name], ws_.series);
    }
    UpDown1_->SetRange(ws_.UpDown1.position, ws_.UpDown1.max);
    // Done after the fields have their texts, since the check reads the fields and not the
    // workspace.
    MarkSettingFields();
    // Last, because the captions and the visibility it copies were set on the tabs further up.
    ShowPageNames();
}

void TfrmMainFormTrevald::MarkSettingFields() {
    for (const TSettingDecl& setting : SettingsCatalogue()) {
        QWidget* field = settingFields_.at(setting.name);
        MarkSettingField(field, setting, SettingError(setting, SettingFieldText(field, setting)));
    }
}

// ---- window events ----------------------------------------------------------

void TfrmMainFormTrevald::closeEvent(QCloseEvent* event) {
    // Saves what stands in the fields now, including edits made since the last operation.
    PushInputs();
    SaveSettings(ws_);
    SaveWindowState();
    event->accept();
}

bool TfrmMainFormTrevald::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Returning false lets an event go on to its receiver, true ends it here. This runs for every
    // event in the application, so the cheap test of the type comes first.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees all windows of the application; a drag over a dialog is left to that dialog.
    if (!widget || widget->window() != this) return false;
    // The events for entering and moving derive from QDropEvent, so the cast fits all three types.
    auto* drag = static_cast<QDropEvent*>(event);
    const QStringList paths = LocalFiles(drag->mimeData());
    if (paths.isEmpty()) return false;  // a text dragged into a field stays the field's
    // Entering and moving are accepted as well, because Qt delivers a drop only where the drag was
    // accepted before.
    drag->acceptProposedAction();
    // Opened after the drop has finished, so no message box runs inside it.
    if (type == QEvent::Drop) QTimer::singleShot(0, this, [this, paths] { OpenFiles(paths); });
    return true;
}

bool TfrmMainFormTrevald::SavePagePictures(const QString& folder) {
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) return false;
    bool saved = true;
    const int current = PageControl1_->currentIndex();
    for (int i = 0; i < PageControl1_->count(); ++i) {
        // A hidden page is skipped but keeps its number, so the file numbers can have gaps.
        if (!PageControl1_->isTabVisible(i)) continue;
        PageControl1_->setCurrentIndex(i);
        // Lets the layout and painting of the newly chosen page happen before the picture is
        // taken.
        QApplication::processEvents();
        // The page number is counted from 1 and padded to two digits: index 2 gives "page-03-"
        // followed by the page's object name.
        const QString file = QStringLiteral("%1/page-%2-%3.png")
                                 .arg(folder)
                                 .arg(i + 1, 2, 10, QLatin1Char('0'))
                                 .arg(PageControl1_->widget(i)->objectName());
        // save stands on the left of &&, so the remaining pages are still written after one has
        // failed, while the result stays false.
        saved = grab().save(file, "PNG") && saved;
    }
    // The page that was open before goes back on screen, whether or not every picture was saved.
    PageControl1_->setCurrentIndex(current);
    return saved;
}
