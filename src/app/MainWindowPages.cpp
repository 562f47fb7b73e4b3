// The main window's pages, made from the output catalogue: each page's
// grids and charts in its layout, the settings, log and season pages, and the
// control measurements' class-group choice.

#include "app/MainWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/OutputCatalogue.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/Translation.h"
#include "app/AcceptanceSplitter.h"
#include "app/ChartView.h"
#include "app/CoreText.h"
#include "app/FlowLayout.h"
#include "app/LogView.h"
#include "app/MainWindowParts.h"
#include "app/SeasonView.h"
#include "app/SettingField.h"
#include "app/StringGridView.h"
#include "app/UpDownControl.h"

namespace {

// The headings go with the eight columns by position, so a column added, dropped or moved needs
// its heading moved with it.
QTableWidget* FileAccountTable() {
    auto* table = Named(new QTableWidget(0, 8), "sgFileAccount");
    table->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Stems read"),
                                      QStringLiteral("Average"), QStringLiteral("Only First"),
                                      QStringLiteral("No profile"), QStringLiteral("Felled skipped"),
                                      QStringLiteral("On First"), QStringLiteral("Note")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

}  // namespace

// Works in two steps: first a widget for each chart, grid and memo of the catalogue, kept by name,
// then the pages that place them. The order matters, as the page layouts fetch the widgets with
// at(), which throws for a name not made yet. The widgets start without a parent and get one when
// a layout takes them in.
QTabWidget* TfrmMainFormTrevald::BuildPages() {
    PageControl1_ = Named(new QTabWidget, "PageControl1");
    const TOutputCatalogue& outputs = Outputs();
    for (const TChartDecl& chart : outputs.charts) charts_[chart.name] = new TChartView(chart);
    for (const TGridDecl& grid : outputs.grids) grids_[grid.name] = SizedGridView(ws_.Grid(grid.name));
    // The log, a line or two per stem, is read from the workspace as it is painted.
    Memo1_ = new TLogView(ws_.Memo1, QStringLiteral("Memo1"));
    // Entered before the loop over the memos, which skips names already present; otherwise a plain
    // text editor would take the log's place.
    memos_["Memo1"] = Memo1_;
    for (const TMemoDecl& memo : outputs.memos) {
        if (memos_.count(memo.name)) continue;
        auto* edit = Named(new QPlainTextEdit, memo.name.c_str());
        edit->setReadOnly(true);
        edit->setTabChangesFocus(true);
        memos_[memo.name] = edit;
    }
    Memo2_ = qobject_cast<QPlainTextEdit*>(memos_.at("Memo2"));
    Memo2_->setFixedWidth(330);
    Memo2_->setLineWrapMode(QPlainTextEdit::NoWrap);  // an equation a line, widened to fit (ShowWorkspace)

    for (const TPageDecl& page : outputs.pages) {
        auto* widget = Named(new QWidget, page.name.c_str());
        pages_[page.name] = widget;
        switch (page.layout) {
            case TPageLayout::Stacked: LayOutStacked(widget, page.name); break;
            case TPageLayout::Beside: LayOutBeside(widget, page.name); break;
            case TPageLayout::Split: LayOutSplit(widget, page.name); break;
            case TPageLayout::Controls: LayOutControls(widget, page.name); break;
            case TPageLayout::Row: LayOutRow(widget, page.name); break;
        }
        PageControl1_->addTab(widget, Shown(ws_.tabCaptions[page.name]));
    }
    return PageControl1_;
}

// Picks the size by the grid's name; a grid not named here is left to the page's layout. The sizes
// set in pixels do not follow later changes in the number of rows.
TStringGridView* TfrmMainFormTrevald::SizedGridView(const TStringGrid& grid) {
    auto* view = new TStringGridView(grid);
    // Small tables show all their rows without scrolling.
    if (grid.Name() == "sgAntStam") {
        // 184 pixels wide and 24 + 54 + 4 = 82 high, fixed both ways, so the page's layout cannot
        // stretch it.
        view->setFixedSize(2 * 90 + 4, 24 + 3 * 18 + 4);
        view->horizontalHeader()->setStretchLastSection(true);
    } else if (grid.Name() == "sgMeanStemVol") {
        view->setFixedHeight(24 + 18 + 20);
        view->FitColumnsShown();  // the weeks with values, not twenty columns
    } else if (grid.Name() == "sgKeyFigure") {
        view->setFixedHeight(24 + 6 * 18 + 20);
    } else if (grid.Name().rfind("sgHqc", 0) == 0) {
        // The test above takes names that begin with sgHqc: rfind from position 0 can match only
        // at the start, so a name with sgHqc further in does not pass.
        view->WrapHeadings();
        // A row per group and one for all: the last row shows, up to a fleet's worth.
        if (grid.Name() == "sgHqcMachines" || grid.Name() == "sgHqcProfile" || grid.Name() == "sgHqcFleet")
            view->FitHeightToRows(7);
    }
    return view;
}

// Gives the page's grids first and then its memos, and the layouts place them in that order. The
// grid sgNoOfStmsPerMachine comes wrapped in Panel5, which is built anew at each call, so ask once
// per page: a second call would make a second panel and move the grid into it.
std::vector<QWidget*> TfrmMainFormTrevald::TablesOn(const std::string& page) {
    std::vector<QWidget*> widgets;
    for (const TGridDecl* grid : Outputs().GridsOn(page))
        widgets.push_back(grid->name == "sgNoOfStmsPerMachine" ? BuildPanel5() : grids_.at(grid->name));
    for (const TMemoDecl* memo : Outputs().MemosOn(page)) widgets.push_back(memos_.at(memo->name));
    return widgets;
}

std::vector<QWidget*> TfrmMainFormTrevald::ChartsOn(const std::string& page) {
    std::vector<QWidget*> widgets;
    for (const TChartDecl* chart : Outputs().ChartsOn(page)) widgets.push_back(charts_.at(chart->name));
    return widgets;
}

// The charts share the spare height equally by their stretch of 1; beside them the tables, added
// with none, keep to the height they ask for.
void TfrmMainFormTrevald::LayOutStacked(QWidget* page, const std::string& name) {
    auto* layout = new QVBoxLayout(page);
    for (QWidget* chart : ChartsOn(name)) layout->addWidget(chart, 1);
    for (QWidget* table : TablesOn(name)) layout->addWidget(table);
}

void TfrmMainFormTrevald::LayOutBeside(QWidget* page, const std::string& name) {
    auto* layout = new QHBoxLayout(page);
    for (QWidget* chart : ChartsOn(name)) layout->addWidget(chart, 1);
    auto* side = new QVBoxLayout;
    // Records whether a text memo is among the tables. A memo can use the spare height itself;
    // without one, the stretch below the column takes it up and holds the tables at the top.
    bool stretches = false;
    for (QWidget* table : TablesOn(name)) {
        side->addWidget(table);
        stretches = stretches || qobject_cast<QPlainTextEdit*>(table);
    }
    if (!stretches) side->addStretch(1);
    layout->addLayout(side);
}

// Only the calibration page also gets the choice of class group, so cbxHqcClassGroup_ is made only
// when that page is laid out.
void TfrmMainFormTrevald::LayOutRow(QWidget* page, const std::string& name) {
    auto* layout = new QVBoxLayout(page);
    if (name == "TabSheetHqcCalibration") {
        // The class charts show one group at a time.
        auto* choice = new QHBoxLayout;
        cbxHqcClassGroup_ = Named(new QComboBox, "cbxHqcClassGroup");
        cbxHqcClassGroup_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        choice->addWidget(new QLabel(QStringLiteral("Classes of:")));
        choice->addWidget(cbxHqcClassGroup_);
        choice->addStretch(1);
        layout->addLayout(choice);
        // This signal comes only from a choice made by the user, so setting the index in
        // ShowControlClassGroups does not call the handler.
        connect(cbxHqcClassGroup_, &QComboBox::activated, this, &TfrmMainFormTrevald::cbxHqcClassGroupChange);
    }
    auto* charts = new QHBoxLayout;
    for (QWidget* chart : ChartsOn(name)) charts->addWidget(chart, 1);
    // The charts keep most of a laptop's height; tables of a row per group are
    // as high as their rows (SizedGridView), those of a row per stem or class scroll.
    layout->addLayout(charts, 2);
    // Each table has stretch 1 against the charts' 2: with one table the charts get two thirds of
    // the height to share out, with two tables half. A table of fixed height does not grow into
    // its part.
    for (QWidget* table : TablesOn(name)) layout->addWidget(table, 1);
}

// The index is the place in the list that ShowControlClassGroups fills: the groups in their order,
// then the overall figures. With three groups, 0 to 2 are the groups and 3 is the overall entry.
void TfrmMainFormTrevald::cbxHqcClassGroupChange(int index) {
    ws_.ShowControlClasses(index);
    ShowWorkspace();
}

// Brings the choice into line with the latest result and the workspace's classGroup. Returns at
// once while the calibration page has not been built, as the combo box is made with it.
void TfrmMainFormTrevald::ShowControlClassGroups() {
    if (!cbxHqcClassGroup_) return;
    QStringList names;
    for (const THqcFigures& g : ws_.controls.result.groups) names << Shown(g.name);
    if (!ws_.controls.result.empty()) names << Shown(ws_.controls.result.overall.name);
    QStringList shown;
    for (int i = 0; i < cbxHqcClassGroup_->count(); ++i) shown << cbxHqcClassGroup_->itemText(i);
    const QSignalBlocker block(cbxHqcClassGroup_);
    // Refilled only when the names differ, so an unchanged list keeps its items. Clearing also
    // drops the current index, which is why that is set afterwards.
    if (shown != names) {
        cbxHqcClassGroup_->clear();
        cbxHqcClassGroup_->addItems(names);
    }
    // -1 leaves nothing chosen. With groups A and B the list has three entries, and a classGroup
    // of 2 picks the overall one.
    cbxHqcClassGroup_->setCurrentIndex(names.isEmpty() ? -1 : ws_.controls.classGroup);
}

// Puts the first chart left of the splitter and the second right of it. A side without a chart
// gets an empty widget, as the splitter is built from two sides.
void TfrmMainFormTrevald::LayOutSplit(QWidget* page, const std::string& name) {
    static const std::map<std::string, QString> kSplitterNames = {{"TabSheet9", QStringLiteral("Splitter1")},
                                                                  {"TabSheet10", QStringLiteral("Splitter2")}};
    const std::vector<QWidget*> charts = ChartsOn(name);
    const std::vector<QWidget*> tables = TablesOn(name);
    QWidget* left = charts.empty() ? new QWidget : charts[0];
    QWidget* right = charts.size() > 1 ? charts[1] : new QWidget;
    // Tables go below the right-hand chart, so both are wrapped in one column and the splitter
    // still gets a single widget on that side. A page with one chart and one table has the chart
    // left and, on the right, the table under an empty area.
    if (!tables.empty()) {
        auto* column = new QWidget;
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->addWidget(right, 1);
        for (QWidget* table : tables) columnLayout->addWidget(table);
        right = column;
    }
    // Two pages have splitter names of their own; another page's splitter is named after the page,
    // so TabSheet5 would get TabSheet5Splitter.
    const auto splitter = kSplitterNames.find(name);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(new TAcceptanceSplitter(
        splitter != kSplitterNames.end() ? splitter->second : Text(name) + QStringLiteral("Splitter"), left, right));
}

// Fetches the stem count grid from grids_, which must be filled first, and returns the panel that
// goes on the page in its place. The two radio buttons exclude each other because they end up with
// the same parent, Panel5; a further group of them would need a parent of its own.
QWidget* TfrmMainFormTrevald::BuildPanel5() {
    // The stem counts per class, with the class layout and whether to show them.
    Panel5_ = Named(new QWidget, "Panel5");
    Panel5_->setFixedHeight(kPanel5Tall);
    auto* panelLayout = new QVBoxLayout(Panel5_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* options = new QHBoxLayout;
    rbtnDBH_ = Named(new QRadioButton(QStringLiteral("DBH")), "rbtnDBH");
    rbtnVol_ = Named(new QRadioButton(QStringLiteral("Stem volume (m3sub) ")), "rbtnVol");
    CheckBox1_ = Named(new QCheckBox(QCoreApplication::translate("hpr", "Visa antal stammar")), "CheckBox1");
    rbtnDBH_->setChecked(true);
    CheckBox1_->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{rbtnDBH_, rbtnVol_, CheckBox1_}) options->addWidget(w);
    options->addStretch(1);
    panelLayout->addLayout(options);
    panelLayout->addWidget(grids_.at("sgNoOfStmsPerMachine"), 1);
    return Panel5_;
}

// Chooses the arrangement by the page's name. A page without a branch here falls to the last one,
// which stacks its tables with equal stretch.
void TfrmMainFormTrevald::LayOutControls(QWidget* page, const std::string& name) {
    if (name == "TabSheet11") {  // Settings of the acceptance limit.
        // Its groups scroll, so that they never make the window taller than a laptop's screen.
        auto* outer = new QVBoxLayout(page);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = Named(new QScrollArea, "ScrollBoxSettings");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        // The settings' groups, in order, each with the fields of its settings.
        const std::tuple<TSettingGroup, const char*, const char*> groups[] = {
            {TSettingGroup::Limit, "GroupBox1", "Adjustments for upper limit for acceptable values:"},
            {TSettingGroup::Profile, "GroupBox2", "Profile when Average is missing"},
            {TSettingGroup::Species, "GroupBox3", "Species names (in addition to the built-in ones)"},
            {TSettingGroup::Control, "GroupBoxHqc", "Control measurements (hqc files):"},
            {TSettingGroup::Export, "GroupBoxExport", "Exports:"},
            {TSettingGroup::Interface, "GroupBoxLanguage", "Interface (when the program starts again):"}};
        for (const auto& [which, boxName, title] : groups) {
            auto* box = Named(new QGroupBox(QString::fromUtf8(title)), boxName);
            auto* form = new QFormLayout(box);
            // Goes through the whole catalogue for each group, so the fields keep the catalogue's
            // order within their box. A setting whose group is not in the list above gets no field
            // on this page.
            for (const TSettingDecl& setting : SettingsCatalogue())
                if (setting.group == which) form->addRow(QString::fromUtf8(setting.label), SettingField(setting));
            box->setFixedWidth(420);
            layout->addWidget(box);
        }
        layout->addStretch(1);
        scroll->setWidget(content);
        outer->addWidget(scroll);
    } else if (name == "TabSheet2") {  // Raw data per stem.
        auto* layout = new QVBoxLayout(page);
        auto* bar = new QHBoxLayout;
        QPushButton* copy = Button("bttnCopyRawData", "Cop&y raw data");
        connect(copy, &QPushButton::clicked, this, &TfrmMainFormTrevald::bttnCopyRawDataClick);
        bar->addWidget(copy);
        bar->addStretch(1);
        layout->addLayout(bar);
        for (QWidget* table : TablesOn(name)) layout->addWidget(table, 1);
    } else if (name == "TabSheet12") {  // Raw data per triangle, one stem at a time.
        auto* layout = new QVBoxLayout(page);
        auto* panel = Named(new QWidget, "Panel7");
        panel->setFixedHeight(49);
        auto* bar = new QHBoxLayout(panel);
        bar->setContentsMargins(16, 8, 8, 8);
        QPushButton* copy = Button("bttnCopyRawTrianlge", "Copy raw data per &triangle");
        copy->setFixedSize(185, 25);
        connect(copy, &QPushButton::clicked, this, &TfrmMainFormTrevald::bttnCopyRawTrianlgeClick);
        UpDown1_ = new TUpDownControl(QStringLiteral("UpDown1"));
        UpDown1_->setFixedSize(97, 25);
        bar->addWidget(copy);
        bar->addSpacing(55);
        bar->addWidget(UpDown1_);
        bar->addStretch(1);
        layout->addWidget(panel);
        for (QWidget* table : TablesOn(name)) layout->addWidget(table, 1);
    } else if (name == "TabSheet6") {  // The log, with what each opened file brought below it.
        auto* layout = new QVBoxLayout(page);
        sgFileAccount_ = FileAccountTable();
        auto* split = Named(new QSplitter(Qt::Vertical), "SplitterLogg");
        for (QWidget* table : TablesOn(name)) split->addWidget(table);
        split->addWidget(sgFileAccount_);
        // The factors go by position in the splitter: 0 is the page's first table and 1 the widget
        // after it, which is the file account when the log is the only table. A table added to
        // this page shifts the positions.
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 1);
        layout->addWidget(split);
    } else if (name == "TabSheetSeason") {
        BuildSeasonPage(page);
    } else {  // Any other page of tables.
        auto* layout = new QVBoxLayout(page);
        for (QWidget* table : TablesOn(name)) layout->addWidget(table, 1);
    }
}

// Places the controls, legend, note, heatmap and tables from top to bottom; ShowSeason fills them
// and reads the two choices back. The page must come without a layout, as this gives it one.
QWidget* TfrmMainFormTrevald::BuildSeasonPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    cbxSeasonMeasure_ = Named(new QComboBox, "cbxSeasonMeasure");
    // The measure is stored as the item's data and ShowSeason reads it from there, so the items
    // can be reordered or renamed without changing what they select.
    for (TSeasonMeasure m : {TSeasonMeasure::AcceptableShare, TSeasonMeasure::KeyFigure, TSeasonMeasure::MeanSd})
        cbxSeasonMeasure_->addItem(SeasonMeasureName(m), static_cast<int>(m));
    cbxSeasonMeasure_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbxSeasonOrder_ = Named(new QComboBox, "cbxSeasonOrder");
    cbxSeasonOrder_->addItem(QStringLiteral("As in the list"), static_cast<int>(TSeasonOrder::List));
    cbxSeasonOrder_->addItem(QStringLiteral("By key figure, largest deviation first"), static_cast<int>(TSeasonOrder::KeyFigure));
    cbxSeasonOrder_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bttnSeasonWhole_ = Button("bttnSeasonWhole", "&Whole season");
    bttnSeasonWhole_->setToolTip(QStringLiteral("Every group ticked again and the dates as before the double click"));
    cbxSeasonMeasure_->setToolTip(QStringLiteral("Key figure: ") +
                                  Shown(TrMark("hpr", "Avvikelse fr stam utan stamhack (mm)")));
    // Each caption with its field, wrapping as a whole on a narrow page.
    const auto captioned = [](const char* caption, QWidget* field) {
        auto* pair = new QWidget;
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 12, 0);
        row->addWidget(new QLabel(QString::fromUtf8(caption)));
        row->addWidget(field);
        return pair;
    };
    auto* bar = new QWidget;
    auto* flow = new TFlowLayout(bar, 6);
    flow->addWidget(captioned("Colour:", cbxSeasonMeasure_));
    flow->addWidget(captioned("Rows:", cbxSeasonOrder_));
    flow->addWidget(bttnSeasonWhole_);
    layout->addWidget(bar);
    seasonLegend_ = new TSeasonLegend;
    layout->addWidget(seasonLegend_);
    lblSeasonNote_ = Named(new QLabel, "lblSeasonNote");
    lblSeasonNote_->setWordWrap(true);
    layout->addWidget(lblSeasonNote_);
    // Made after the choices, the button, the legend and the note: ShowSeason tests this pointer
    // alone and then uses all of them, so keep it the last to be set.
    seasonView_ = new TSeasonView;
    auto* scroll = Named(new QScrollArea, "SeasonScroll");
    scroll->setWidget(seasonView_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* split = Named(new QSplitter(Qt::Vertical), "SplitterSeason");
    split->addWidget(scroll);
    for (QWidget* table : TablesOn("TabSheetSeason")) split->addWidget(table);
    // The heatmap takes most of the height, the table the rest.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({750, 250});
    layout->addWidget(split, 1);
    connect(cbxSeasonMeasure_, &QComboBox::activated, this, [this] { ShowSeason(); });
    connect(cbxSeasonOrder_, &QComboBox::activated, this, [this] { ShowSeason(); });
    connect(bttnSeasonWhole_, &QPushButton::clicked, this, [this] { Run([this] { ws_.SeasonWholeSeason(); }, true); });
    connect(seasonView_, &TSeasonView::CellActivated, this, [this](size_t row, size_t week) {
        grids_.at("sgData")->ShowSortOrder(-1, true);
        Run([this, row, week] { ws_.SeasonDrillDown(row, week); }, true);
    });
    return page;
}

// Does nothing before the season page is built. The heatmap and the legend get the same measure,
// so that the legend belongs to the colours shown.
void TfrmMainFormTrevald::ShowSeason() {
    if (!seasonView_) return;
    const auto measure = static_cast<TSeasonMeasure>(cbxSeasonMeasure_->currentData().toInt());
    const auto order = static_cast<TSeasonOrder>(cbxSeasonOrder_->currentData().toInt());
    seasonView_->Show(ws_.season, measure, order,
                      QStringLiteral("After \"Run calculation\": a row per harvester, a column per week, "
                                     "each cell coloured by how its stems measured"));
    seasonLegend_->Show(ws_.season, measure);
    bttnSeasonWhole_->setEnabled(ws_.SeasonDrilled());
    // At most two notes: the one on weeks and one of the two on cells. While a cell is drilled
    // into, the way back is told instead of the double-click; when no note applies the label is
    // emptied.
    QStringList notes;
    if (ws_.PerWeek())
        notes << QStringLiteral("Grouped per week: one row of all harvesters. Group per harvester (after \"Reset\") "
                                "for a row each.");
    if (ws_.SeasonDrilled())
        notes << QStringLiteral("Every page shows the stems of one cell; \"Whole season\" returns.");
    else if (!ws_.season.Empty())
        notes << QStringLiteral("Double-click a cell to show its stems alone on every page.");
    lblSeasonNote_->setText(notes.join(QLatin1Char(' ')));
}
