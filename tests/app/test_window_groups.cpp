// A fleet in the window: every group's series on the per-group charts and
// in the report, a legend that names each of them, the ticks choosing what
// is drawn, and facts of pages that must stay readable on a laptop screen.

#include "WindowTest.h"
#include "Generator.h"
#include "app/ChartLegend.h"
#include "app/Report.h"

namespace {

constexpr int kFleet = 25;

// Machines of a generated fleet, one small file each.
QStringList FleetFiles(const QTemporaryDir& dir, int machines) {
    TGenOptions options;
    options.machines = machines;
    options.stems = 60;
    options.out = dir.path().toStdString();
    options.quiet = true;
    QStringList paths;
    for (const TGeneratedFile& file : Generate(options)) paths << QString::fromStdString(file.path);
    return paths;
}

// Series of the chart that have points, by the view's bar sets or lines.
int DrawnSeries(const TChartView* chart) {
    int drawn = 0;
    if (chart->Bars())
        for (QBarSet* set : chart->Bars()->barSets()) {
            bool any = false;
            for (int i = 0; i < set->count(); ++i) any = any || set->at(i) != 0;
            drawn += any;
        }
    for (QAbstractSeries* series : chart->chart()->series())
        if (auto* xy = qobject_cast<QXYSeries*>(series); xy && xy->count() > 0) ++drawn;
    return drawn;
}

}  // namespace

class TestWindowGroups : public QObject {
    Q_OBJECT

private slots:
    void init() { StartAsFirstStart(); }

    void everyGroupHasItsSeriesItsLegendEntryAndItsTick() {
        QTemporaryDir dir;
        const QStringList files = FleetFiles(dir, kFleet);
        auto window = ShownWindow();
        window->resize(1366, 768 - 48);
        window->OpenFiles(files);
        window->RunCalculation();
        const TWorkspace& ws = window->Workspace();
        QCOMPARE(int(ws.groups.size()), kFleet);
        // However many groups a page shows, the window still fits the laptop's screen.
        for (int i = 0; i < Child<QTabWidget>(window.get(), "PageControl1")->count(); ++i) {
            Child<QTabWidget>(window.get(), "PageControl1")->setCurrentIndex(i);
            QApplication::processEvents();
            const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize()) + QSize(16, 48);
            QVERIFY2(least.width() <= 1366 && least.height() <= 768, qPrintable(QString::number(i)));
        }
        const std::vector<std::pair<const char*, const char*>> charts = {
            {"Chart3", "TabSheet4"}, {"Chart4", "TabSheet5"}, {"Chart6", "TabSheet8"}};
        for (const auto& [name, page] : charts) {
            ShowPage(*window, page);
            auto* chart = Child<TChartView>(window.get(), name);
            QCOMPARE(int(chart->SeriesNames().size()), kFleet);
            QCOMPARE(DrawnSeries(chart), kFleet);
            // Each group named in the legend, whole on hover, inside the chart.
            const TChartLegend* legend = chart->Legend();
            QCOMPARE(int(legend->ShownNames().size()), kFleet);
            QStringList titles, tips;
            for (const std::string& series : chart->SeriesNames())
                titles << QString::fromStdString(ws.series.at(series).ShownTitle());
            for (QGraphicsItem* entry : legend->childItems()) tips << entry->toolTip();
            QCOMPARE(tips, titles);
            const QRectF shown = legend->mapRectToScene(legend->boundingRect());
            QVERIFY2(chart->sceneRect().contains(shown) && !shown.intersects(chart->chart()->plotArea()), name);
            // The values' name and unit on the left axis.
            QVERIFY2(chart->LeftAxisTitle().contains(QStringLiteral("mm")), name);
        }
        // Every group's bars differ from every other's, by colour or by hatch.
        auto* bars = Child<TChartView>(window.get(), "Chart3");
        QSet<QPair<QRgb, int>> looks;
        for (QBarSet* set : bars->Bars()->barSets()) looks.insert({set->brush().color().rgb(), int(set->brush().style())});
        QCOMPARE(int(looks.size()), kFleet);

        // The grids list every group.
        QCOMPARE(ws.sgKeyFigure.RowCount(), kFleet + 1);
        QCOMPARE(Child<TStringGridView>(window.get(), "sgKeyFigure")->model()->rowCount(), kFleet);

        // Unticking a group takes it off the charts and the legend.
        auto* list = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        list->item(kFleet - 1)->setCheckState(Qt::Unchecked);
        list->item(2)->setCheckState(Qt::Unchecked);
        for (const auto& [name, page] : charts) {
            auto* chart = Child<TChartView>(window.get(), name);
            QCOMPARE(DrawnSeries(chart), kFleet - 2);
            QCOMPARE(int(chart->Legend()->ShownNames().size()), kFleet - 2);
        }

        // Reset: back to the six series of the original window.
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        for (const auto& [name, page] : charts) {
            auto* chart = Child<TChartView>(window.get(), name);
            QCOMPARE(int(chart->SeriesNames().size()), 6);
            QCOMPARE(int(chart->Legend()->ShownNames().size()), 0);
        }
    }

    void reportDrawsEveryGroup() {
        QTemporaryDir dir;
        const QStringList files = FleetFiles(dir, kFleet);
        auto window = ShownWindow();
        window->OpenFiles(files);
        window->RunCalculation();
        const TWorkspace& ws = window->Workspace();
        // The report's chart views as it makes them: every group's series.
        for (const char* name : {"Chart3", "Chart4", "Chart6"}) {
            TChartView view(*Outputs().Chart(name));
            view.SetSeries(ws.SeriesOf(name));
            view.ShowData(ws.charts.at(name), ws.series);
            view.UsePrintStyles();
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.resize(900, 580);
            view.show();
            QApplication::processEvents();
            QCOMPARE(DrawnSeries(&view), kFleet);
            QCOMPARE(int(view.Legend()->ShownNames().size()), kFleet);
        }
        const QString pdf = dir.filePath(QStringLiteral("fleet.pdf"));
        QCOMPARE(window->ExportReport(pdf), QString());
    }

    // Facts of the pages that a laptop screen must show whole.
    void pagesStayReadableOnALaptop() {
        auto window = ShownWindow();
        window->UserInterface().SetUnattended(true);
        window->OpenFiles({RealPath(kRealWithDiameters), RealPath(kRealOtherMachine),
                           RealPath("HQC_V0201_Rottne_Forester_H70_20170505.hqc"),
                           RealPath("HQC_V0201_Vimek_ForesterH70.hqc")});
        window->RunCalculation();
        // With a window manager's frame the window fits a 768-pixel-high screen.
        QVERIFY2(window->minimumSizeHint().height() + 48 <= 768, qPrintable(QString::number(window->minimumSizeHint().height())));
        QVERIFY2(window->minimumSize().height() + 48 <= 768, qPrintable(QString::number(window->minimumSize().height())));

        // The log's notes and file names whole on hover.
        auto* files = Child<QTableWidget>(window.get(), "sgFileAccount");
        QVERIFY(files->rowCount() > 0);
        for (int r = 0; r < files->rowCount(); ++r)
            for (int c : {0, files->columnCount() - 1})
                QCOMPARE(files->item(r, c)->toolTip(), files->item(r, c)->text());

        // Every value axis says what it shows; the tables of a row per machine
        // and one for all show the last without scrolling.
        window->resize(1366 - 16, 768 - 48);
        ShowPage(*window, "TabSheetHqc");
        for (const char* name : {"sgHqcMachines", "sgHqcProfile"}) {
            auto* grid = Child<TStringGridView>(window.get(), name);
            QCOMPARE(grid->model()->rowCount(), 3);
            QVERIFY2(grid->verticalScrollBar()->maximum() == 0, name);
        }
        for (const TChartDecl& decl : Outputs().charts) {
            auto* chart = Child<TChartView>(window.get(), decl.name.c_str());
            if (chart->YAxis()) QVERIFY2(!chart->LeftAxisTitle().isEmpty(), decl.name.c_str());
        }
    }
};

WINDOW_TEST_MAIN(TestWindowGroups)

#include "test_window_groups.moc"
