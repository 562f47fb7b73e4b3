// What the main window's pages show after a calculation: grids and charts
// equal to the workspace, the group list, copying, sorting, the triangle
// browser and the charts' axes.

#include <numeric>

#include <QLegendMarker>
#include <QProcess>

#include "WindowTest.h"
#include "analysis/FlatSections.h"
#include "analysis/UserInterface.h"
#include "app/ChartLegend.h"
#include "app/Report.h"
#include "app/SeasonView.h"

// Drives the main window as a user would and checks that its pages show what the workspace holds
// after opening files, calculating, clicking and resizing. Tests of the window create it, open
// real or sample harvest files, start a calculation by button or directly, then find widgets by
// object name and compare them with the TWorkspace the window owns. Others exercise one view or
// function alone with made-up series, where the expected cells, bars and axis limits can be worked
// out by hand. In window tests the order is open, calculate, show the page, then click.
class TestWindowPages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test slot, so set-up that all the tests rely on belongs
    // here and not in the first test.
    void init() { StartAsFirstStart(); }

    // Checks two stages in turn: what opening a file alone must fill in (log, group list, enabled
    // buttons, stem browser range), then what the click on the calculate button adds.
    void openAndCalculateShowTheWorkspace() {
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});

        QVERIFY(Child<TLogView>(window.get(), "Memo1")->toPlainText().contains(QLatin1String(kRealWithDiameters)));
        auto* groups = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        QCOMPARE(groups->count(), 1);
        QCOMPARE(groups->item(0)->checkState(), Qt::Checked);
        // The two group lists run in parallel: row i of either stands for ws.groups[i], and this
        // one shows the group's key.
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachine")->item(0)->text(),
                 QString::fromStdString(ws.groups[0].key));
        QVERIFY(Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        QVERIFY(Child<QPushButton>(window.get(), "bttnReset")->isEnabled());
        // The browser counts stems from 0, so its upper limit is the last index: 300 stems give a
        // maximum of 299.
        QCOMPARE(Child<TUpDownControl>(window.get(), "UpDown1")->Max(), int(ws.hprData.stem.size()) - 1);
        // QApplication returns null only when no override cursor is left on its stack, so every
        // wait cursor set while opening must have been restored.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The end date picker carries the time of day it was set to, not just the date.
        QVERIFY(std::abs(ws.DatePickEnd - NowDateTime()) < 1.0 / (24 * 60));

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCalculate"), Qt::LeftButton);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(ws.lastError.empty());
        // Row 0 of the grid holds the headings, which is why there is one row more than there are
        // stems.
        QCOMPARE(ws.sgData.RowCount(), int(ws.hprData.stem.size()) + 1);
        QVERIFY(!ws.series["Series1"].Points().empty() || !ws.series["Series2"].Points().empty() ||
                !ws.series["Series3"].Points().empty());
        QCOMPARE(Child<TChartView>(window.get(), "Chart8")->Categories().last(), QStringLiteral("Medel"));

        // The pairs hold pointers so that the workspace's own grids are compared without copying
        // them into the list.
        for (const auto& [name, grid] : std::vector<std::pair<const char*, const TStringGrid*>>{
                 {"sgData", &ws.sgData}, {"sgDataTriangle", &ws.sgDataTriangle}, {"sgAntStam", &ws.sgAntStam},
                 {"sgMeanStemVol", &ws.sgMeanStemVol}, {"sgNoOfStmsPerMachine", &ws.sgNoOfStmsPerMachine},
                 {"sgKeyFigure", &ws.sgKeyFigure}}) {
            CheckGridShowsWorkspace(Child<TStringGridView>(window.get(), name), *grid);
            // A failing check inside the helper returns only from the helper. Without this test
            // the loop would go on to the next grid and bury the first failure.
            if (QTest::currentTestFailed()) return;
        }
        CheckChartsShowWorkspace(*window);
    }

    // Gives LayOutBars hand-made series and checks the shared categories and the bar heights. A
    // value's place is its x less the smallest x of all the series, so x 3 in a range starting at
    // 0 becomes index 3.
    void layOutBarsKeepsPositionsGapsAndLabels() {
        const auto series = [](std::vector<TSeriesPoint> points) {
            TChartSeries s;
            s.SetPoints(std::move(points));
            return s;
        };
        // Weeks 10 and 12 at x 0 and 1, "Medel" at x 3 leaving x 2 empty.
        const TChartSeries acc = series({{0, 5, "10-"}, {1, 6, "12-"}, {3, 11, "Medel"}});
        const TChartSeries notAcc = series({{0, 1, "10-"}, {1, 2, "12-"}, {3, 3, "Medel"}});
        // values has one list per series passed in, in the same order, and each list is as long as
        // categories; an x with no point gets a bar of height 0.
        TBarLayout weeks = LayOutBars({&acc, &notAcc});
        QCOMPARE(weeks.categories, QStringList({"10-", "12-", "", "Medel"}));
        QCOMPARE(weeks.values[0], QList<qreal>({5, 6, 0, 11}));
        QCOMPARE(weeks.values[1], QList<qreal>({1, 2, 0, 3}));

        // Series with different classes share one axis from the smallest x to the largest.
        const TChartSeries tall = series({{6, 1.5, "12-"}, {8, 2.0, "16-"}});
        const TChartSeries gran = series({{7, 1.7, "14-"}});
        const TChartSeries none;
        // The range runs from 6 to 8 over all the series together, giving three places. The empty
        // series widens nothing but still gets its own row of zeros, so the indexes into values
        // keep matching the argument order.
        TBarLayout classes = LayOutBars({&tall, &none, &gran});
        QCOMPARE(classes.categories, QStringList({"12-", "14-", "16-"}));
        QCOMPARE(classes.values[0], QList<qreal>({1.5, 0, 2.0}));
        QCOMPARE(classes.values[1], QList<qreal>({0, 0, 0}));
        QCOMPARE(classes.values[2], QList<qreal>({0, 1.7, 0}));

        // An empty class keeps its label: the series names every class it stands in.
        TChartSeries dbh = series({{3, 1, "12-"}, {5, 1, "20-"}, {8, 1, "Medel"}});
        // Names x 2 to 7 as "8-" to "28-". The points start at x 3, so the "8-" of x 2 must not
        // appear: a category labels a place within the points' range and does not extend it.
        for (int d4 = 2; d4 <= 7; ++d4) dbh.AddCategory(d4, std::to_string(4 * d4) + "-");
        dbh.AddCategory(8, "Medel");
        QCOMPARE(LayOutBars({&dbh}).categories, QStringList({"12-", "16-", "20-", "24-", "28-", "Medel"}));
        // Without categories a gap stays blank.
        const TChartSeries gaps = series({{1, 1, "5-"}, {3, 1, "7-"}});
        QCOMPARE(LayOutBars({&gaps}).categories, QStringList({"5-", "", "7-"}));

        // Nothing to place: no categories; a non-number is no bar.
        QVERIFY(LayOutBars({&none}).categories.isEmpty());
        // A value that is not finite keeps its place and label but draws as 0, as at x 2 and 3. A
        // point whose x is not a number has no place at all, so "b" disappears.
        const TChartSeries odd = series({{2, NAN, "a"}, {NAN, 4, "b"}, {3, INFINITY, "c"}});
        TBarLayout oddLayout = LayOutBars({&odd});
        QCOMPARE(oddLayout.categories, QStringList({"a", "c"}));
        QCOMPARE(oddLayout.values[0], QList<qreal>({0, 0}));
    }

    // A scatter of a season's stems is drawn from counts per cell: every
    // stem falls in a drawn cell, a lone outlier shows as its marker, and
    // the report prints the same drawing, not a mark per stem.

    void binnedScatterAccountsForEveryStem() {
        // Cells over x 0..10 and y 0..4: the far edges belong to the last
        // cells, points beyond the ranges and non-numbers are outside.
        const TPointBins bins =
            BinPoints({{0, 0}, {10, 4}, {5, 2}, {9.99, 0.01}, {-1, 1}, {3, 4.5}, {NAN, 1}}, QRectF(0, 0, 10, 4), 5, 2);
        // The three outside are (-1, 1), (3, 4.5) and (NAN, 1). Inside, each cell is 2 by 2: (10,
        // 4) would be column 5 and is put in column 4, and (5, 2) lies on the border between the
        // rows and counts in the lower one.
        QCOMPARE(bins.outside, size_t(3));
        QCOMPARE(bins.At(0, 1), 1u);  // row 0 is the top
        QCOMPARE(bins.At(4, 0), 1u);
        QCOMPARE(bins.At(2, 1), 1u);
        QCOMPARE(bins.At(4, 1), 1u);
        QCOMPARE(std::accumulate(bins.counts.begin(), bins.counts.end(), 0u), 4u);

        // A band of stems and one far above it (the value axis ends at 8).
        std::map<std::string, TChartSeries> series;
        std::vector<TSeriesPoint> band;
        // The band covers diameters 150 to 549 and values from 2.0 to about 4.85, which leaves the
        // point at (600, 7.5) well clear of it. No band stem can therefore colour the pixels
        // checked around the outlier.
        for (int i = 0; i < 20000; ++i) {
            const double dbh = 150 + i % 400;
            band.push_back({dbh, 1 + dbh / 150 + 0.002 * (i % 97), ""});
        }
        const QPointF outlier(600, 7.5);
        band.push_back({outlier.x(), outlier.y(), ""});
        series["Series1"].SetPoints(band);
        // The point (300, 3) is there twice on purpose: both stems share a cell and must still
        // count as two, making three in all.
        series["Series2"].SetPoints({{300, 3, ""}, {300, 3, ""}, {420, 4.1, ""}});
        const TChartDecl& decl = *Outputs().Chart("Chart1");
        TChartView view(decl);
        view.ShowData(decl.titles, series);
        view.resize(900, 580);
        // The chart must be shown and its events handled before the grab, since both the drawing
        // and the mapping from values to pixels depend on the finished layout.
        view.show();
        QApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();

        // Qt Charts holds none of the points; the drawing all of them, each in a cell.
        for (const auto& [name, points] : {std::pair{"Series1", size_t(20001)}, std::pair{"Series2", size_t(3)}}) {
            // An empty Qt series proves that the points are not handed to Qt Charts, so the counts
            // below can only come from the view's own cells.
            QCOMPARE(view.XYSeries(QString::fromLatin1(name))->count(), 0);
            QCOMPARE(view.BinnedPointCount(QString::fromLatin1(name)), std::optional<size_t>(points));
            const TPointBins drawn = view.DrawnBins(QString::fromLatin1(name));
            QCOMPARE(drawn.outside, size_t(0));
            // Together with no point outside, the sum over the cells proves that none was lost or
            // counted twice. The 64-bit start value makes the whole sum run in 64 bits.
            QCOMPARE(size_t(std::accumulate(drawn.counts.begin(), drawn.counts.end(), uint64_t(0))), points);
        }
        // The outlier's marker, red, where the chart places it.
        const QPoint at = view.mapFromScene(
            view.chart()->mapToScene(view.chart()->mapToPosition(outlier, view.XYSeries(QStringLiteral("Series1")))));
        // Counts clearly red pixels in a 9 by 9 square around the outlier. Asking for 6 of the 81
        // leaves room for smoothed edges and for a position rounded to whole pixels.
        int red = 0;
        for (int y = at.y() - 4; y <= at.y() + 4; ++y)
            for (int x = at.x() - 4; x <= at.x() + 4; ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            }
        QVERIFY2(red >= 6, qPrintable(QString::number(red)));
        // Legend entries stay for the binned series.
        QVERIFY(view.Legend()->ShownNames().contains(view.XYSeries(QStringLiteral("Series1"))->name()));

        // The report: the scatter page holds one picture of the cells, and
        // the document stays small whatever the number of stems.
        TCollectingUserInterface ui;
        // The report is written from a workspace without any window, so what it prints cannot
        // depend on a chart view being on screen.
        TWorkspace ws(ui);
        // at() throws for a name the workspace does not already have, so a misspelt series stops
        // the test and is not silently added.
        for (const auto& [name, points] : series) ws.series.at(name) = points;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        // WriteReport hands back a text, and an empty one is taken as success; comparing it with
        // an empty string prints the message when it fails.
        QCOMPARE(WriteReport(ws, pdf), QString());
        // With 20004 stems the limit of 409600 bytes leaves about 20 bytes a stem.
        QVERIFY2(QFileInfo(pdf).size() < 400 * 1024, qPrintable(QString::number(QFileInfo(pdf).size())));
        QProcess images;
        // pdfimages is a separate command-line program that must be on the path. If it cannot
        // start, waitForFinished returns false and the test fails at the next line.
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(images.waitForFinished(60000));
        const QString listed = QString::fromUtf8(images.readAllStandardOutput());
        int pictures = 0, markers = 0;
        // The first two lines of the listing are the column headings and a rule of dashes, hence
        // mid(2). In each line after them field 2 is the kind of image and field 3 its width in
        // pixels, so a width over 100 tells the picture from a marker.
        for (const QString& line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
            const QStringList fields = line.simplified().split(QLatin1Char(' '));
            if (fields.value(2) != QStringLiteral("image")) continue;  // transparency masks
            // Beside the picture only the legend's markers.
            ++(fields.value(3).toInt() > 100 ? pictures : markers);
        }
        QVERIFY2(pictures == 1 && markers <= 3, qPrintable(listed));
    }

    // While an open fills the grids and the log on another thread, their
    // views paint the rows in view as they were, from copies of those rows
    // alone (a season's raw data is not copied whole); the log's lines copy
    // as text.

    void frozenViewsKeepTheRowsInView() {
        // 2 columns and 1001 rows, of which row 0 is the heading. Far more rows than fit in the
        // 200 pixels given to the views, so that row 900 is certain to be out of view.
        TStringGrid grid("sgData", 2, 1001);
        std::vector<std::string> lines;
        for (int r = 0; r < 1001; ++r) {
            grid.SetCell(0, r, "row " + std::to_string(r));
            lines.push_back("line " + std::to_string(r));
        }
        // Both views go on reading the grid and the vector they were given, as the edits that show
        // up after Reload prove. Both sources must therefore outlive the views, which their order
        // of declaration ensures.
        TStringGridView gridView(grid);
        TLogView logView(lines, QStringLiteral("Memo1"));
        for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{&gridView, &logView}) {
            view->resize(300, 200);
            view->show();
        }
        // Freeze copies the rows in view, so the views need their size and layout first.
        QApplication::processEvents();
        gridView.Freeze();
        logView.Freeze();
        grid.SetCell(0, 1, "changed");
        // Cuts away most of the rows while the views are frozen, as an open does. From here on a
        // view that read its source for row 900 would reach past the end.
        grid.SetRowCount(2);
        lines.assign(1, "changed");
        // Reads a line through the model, the way painting does, and so sees the frozen copy while
        // there is one.
        const auto logLine = [&logView](int row) { return logView.model()->index(row, 0).data().toString(); };
        QCOMPARE(gridView.CellText(0, 0), QStringLiteral("row 0"));
        QCOMPARE(gridView.CellText(0, 1), QStringLiteral("row 1"));
        // An empty text, not a stale or current one, is the answer for a row that was not copied.
        QCOMPARE(gridView.CellText(0, 900), QString());  // out of view
        QCOMPARE(logLine(1), QStringLiteral("line 1"));
        QCOMPARE(logLine(900), QString());
        // Grabbing forces a paint while the sources are already shorter than the frozen views
        // believe, which is when a stray read would do harm.
        gridView.grab();
        logView.grab();

        // Thaw comes before Reload: the views have to give up their copies before they take the
        // row counts and texts from the sources again.
        gridView.Thaw();
        logView.Thaw();
        gridView.Reload();
        logView.Reload();
        // The grid has two rows left but the model reports one, because the heading row is not a
        // model row. CellText, in contrast, counts in grid rows, with 0 as the heading.
        QCOMPARE(gridView.model()->rowCount(), 1);
        QCOMPARE(gridView.CellText(0, 1), QStringLiteral("changed"));
        QCOMPARE(logView.model()->rowCount(), 1);
        QCOMPARE(logView.toPlainText(), QStringLiteral("changed"));

        // The lines are selected from the bottom up, third before first. The copied text must
        // follow the order of the log, not that of the selection, and leave out the unselected
        // line.
        lines = {"first", "second", "third"};
        logView.Reload();
        logView.selectionModel()->select(QItemSelection(logView.model()->index(2, 0), logView.model()->index(2, 0)),
                                         QItemSelectionModel::Select);
        logView.selectionModel()->select(QItemSelection(logView.model()->index(0, 0), logView.model()->index(0, 0)),
                                         QItemSelectionModel::Select);
        QTest::keySequence(&logView, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first\nthird"));
    }

    // Right after the first calculation the scatter legend stands beside the
    // plot, each series that has points with its marker in its own colour.

    void scatterLegendShowsAfterTheFirstCalculation() {
        auto window = ShownWindow();
        // Before any calculation the chart has nothing to draw and must show a hint; the loop at
        // the end of this test checks the same rule for every chart once there is data.
        QVERIFY(!Child<TChartView>(window.get(), "Chart1")->ShownHint().isEmpty());
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        QApplication::processEvents();
        auto* chart = Child<TChartView>(window.get(), "Chart1");
        const QImage image = chart->grab().toImage();
        const QRectF plot = chart->chart()->plotArea();
        // Looks for a legend colour only to the right of the plot, starting 4 pixels past its
        // edge, so the points in the plot cannot be mistaken for the legend. Each channel may
        // differ by up to 39, and 4 matching pixels are enough for a small marker.
        const auto legendHas = [&](const QColor& colour) {
            int pixels = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = int(plot.right()) + 4; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    pixels += std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                              std::abs(c.blue() - colour.blue()) < 40;
                }
            return pixels >= 4;
        };
        const TWorkspace& ws = window->Workspace();
        // Counts the series really checked. The loop skips empty ones, so without the check after
        // it the test would pass on a file that filled none.
        int shown = 0;
        for (const auto& [series, colour] : std::vector<std::pair<const char*, QColor>>{
                 {"Series1", QColor(255, 0, 0)}, {"Series2", QColor(0, 255, 0)}, {"Series3", QColor(255, 140, 0)}}) {
            if (ws.series.at(series).Points().empty()) continue;
            QVERIFY2(legendHas(colour), series);
            ++shown;
        }
        QVERIFY(shown > 0);

        // A chart left blank says what would fill it; one with data says nothing.
        for (const TChartDecl& chart : Outputs().charts) {
            const std::string& name = chart.name;
            auto* view = Child<TChartView>(window.get(), name.c_str());
            // A series belongs to the chart if the view knows its name as a bar set or as a point
            // series. The chart is blank only if all of those are empty, and one series with
            // points is enough to forbid the hint.
            bool blank = true;
            for (const auto& [series, data] : ws.series)
                if (view->BarSet(QString::fromStdString(series)) || view->XYSeries(QString::fromStdString(series)))
                    blank = blank && data.Points().empty();
            QVERIFY2(view->ShownHint().isEmpty() != blank, name.c_str());
        }
    }

    // Goes through the catalogue and looks up a widget for each entry, so a chart, grid or memo
    // declared there without a widget on the right page fails here.
    void everyCataloguedOutputSitsOnItsPage() {
        auto window = ShownWindow();
        const TOutputCatalogue& outputs = Outputs();
        const auto onPage = [&](const std::string& name, const std::string& page) {
            auto* widget = Child<QWidget>(window.get(), name.c_str());
            // A failure leaves only this lambda, not the test. It is still recorded, and the loops
            // carry on with the remaining outputs.
            QVERIFY2(Child<QWidget>(window.get(), page.c_str())->isAncestorOf(widget), name.c_str());
        };
        for (const TChartDecl& chart : outputs.charts) {
            onPage(chart.name, chart.page);
            auto* view = Child<TChartView>(window.get(), chart.name.c_str());
            // Bars() must be non-null exactly for the charts the catalogue calls bar charts; both
            // directions are checked by comparing the two booleans.
            QCOMPARE(view->Bars() != nullptr, outputs.IsBarChart(chart.name));
            for (const TSeriesDecl* series : outputs.SeriesOf(chart.name)) {
                const QString name = QString::fromStdString(series->name);
                QVERIFY2(view->BarSet(name) || view->XYSeries(name), qPrintable(name));
            }
        }
        for (const TGridDecl& grid : outputs.grids) onPage(grid.name, grid.page);
        for (const TMemoDecl& memo : outputs.memos) onPage(memo.name, memo.page);
    }

    // Charts redraw when their series change, not after every click.

    void chartsRedrawOnlyChangedSeries() {
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        auto* chart = Child<TChartView>(window.get(), "Chart1");
        // The spies are set up after the file is opened, so redraws caused by the opening are not
        // counted. pointsReplaced fires once each time a series has its whole list of points
        // exchanged.
        QSignalSpy scatter(chart->XYSeries(QStringLiteral("Series2")), &QXYSeries::pointsReplaced);
        auto* grid = Child<TStringGridView>(window.get(), "sgData");
        QSignalSpy gridReloads(grid->model(), &QAbstractItemModel::dataChanged);

        window->RunCalculation();
        QCOMPARE(scatter.count(), 1);
        QVERIFY(gridReloads.count() > 0);
        // Clearing both spies makes the counts after the header click start from zero, so any
        // redraw seen then comes from the sorting.
        scatter.clear();
        gridReloads.clear();

        // Sorting the triangle grid shows the workspace again; nothing else changed.
        ClickHeader(*window, "sgDataTriangle", 0);
        QCOMPARE(scatter.count(), 0);
        QCOMPARE(gridReloads.count(), 0);
    }

    // Unticks the second machine in the visible list and follows the effect through the hidden
    // parallel list, the workspace's groups, the series and the bars. No calculation is started by
    // hand after that.
    void groupListClickMirrorsChecksAndRecalculates() {
        const QStringList samples = SamplePaths();
        QVERIFY2(samples.size() >= 2, "the sample files are not there");
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        TBoxAnswerer boxes;  // samples may hold stems without diameters
        Open(*window, samples);
        window->RunCalculation();
        auto* groups = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        QVERIFY2(groups->count() >= 2, "the samples hold a single machine");
        auto* chart = Child<TChartView>(window.get(), "Chart3");
        // Series names count from 1 and list rows from 0: SeriesMachine2 belongs to row 1. It must
        // have points beforehand, or finding it empty later would prove nothing.
        QVERIFY(!ws.series["SeriesMachine2"].Points().empty());

        // Weeks stand at consecutive positions, "Medel" one further on.
        QStringList weeks = Child<TChartView>(window.get(), "Chart9")->Categories();
        // The shortest valid layout is three places: one week, an empty place and "Medel".
        QVERIFY(weeks.size() >= 3);
        QCOMPARE(weeks.last(), QStringLiteral("Medel"));
        QCOMPARE(weeks[weeks.size() - 2], QString());

        // Changing the check state in code sends the same itemChanged signal as a user's click,
        // which is what sets off the new calculation.
        groups->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachine")->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(ws.groups[0].ticked);
        QVERIFY(!ws.groups[1].ticked);
        QVERIFY(ws.series["SeriesMachine2"].Points().empty());
        // The unticked machine keeps its bar set in the chart, with zeros for heights, so the set
        // can be fetched and read without a null check.
        QBarSet* second = chart->BarSet(QStringLiteral("SeriesMachine2"));
        for (qsizetype i = 0; i < second->count(); ++i) QCOMPARE(second->at(i), 0.0);
        CheckChartsShowWorkspace(*window);
    }

    // Compares the clipboard with the workspace's own text for each grid, then checks the form of
    // that text, since the first comparison alone would accept a wrong format on both sides.
    void copyButtonsPutTheGridTexts() {
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        ShowPage(*window, "TabSheet2");

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCopyRawData"), Qt::LeftButton);
        const QString raw = QGuiApplication::clipboard()->text();
        QCOMPARE(raw, QString::fromStdString(ws.bttnCopyRawDataText()));
        QVERIFY(raw.startsWith(QStringLiteral("stemKey\ttrsl\tdbh\t")));
        // As many line ends as rows means that the heading line counts as a row and that the last
        // row is ended too; with line ends only between rows there would be one fewer.
        QCOMPARE(raw.count(QStringLiteral("\r\n")), ws.sgData.RowCount());
        // Section 1 is the first line after the headings, and field 7, counted from 0, is its
        // eighth column.
        const QString firstVolume = raw.section(QStringLiteral("\r\n"), 1, 1).section(QLatin1Char('\t'), 7, 7);
        QVERIFY2(firstVolume.contains(QLocale().decimalPoint()), qPrintable(firstVolume));  // the locale's sign

        ShowPage(*window, "TabSheet12");
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCopyRawTrianlge"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(ws.bttnCopyRawTrianlgeText()));
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("StemKey\t")));
    }

    void headerClicksSortTheClickedGrid() {
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        auto* data = Child<TStringGridView>(window.get(), "sgData");
        auto* triangles = Child<TStringGridView>(window.get(), "sgDataTriangle");
        // The filter drops blank cells, so keys holds only rows with a stem key and its size tells
        // how many leading rows to compare after sorting.
        const QStringList keys = Column(data, 0).filter(QRegularExpression(QStringLiteral(".+")));
        const QStringList triangleRows = Column(triangles, 0);

        ShowPage(*window, "TabSheet2");
        // Stem keys are numbers: they sort by value, and the header shows the direction.
        ClickHeader(*window, "sgData", 0);
        // Only the first keys.size() rows are taken, which also requires blank cells to stay
        // behind the keys when the column is sorted.
        const QStringList ascending = Column(data, 0).mid(0, keys.size());
        QStringList expected = keys;
        // The expected order is built from the numbers, where 9 comes before 10; comparing the
        // texts would put "10" first.
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
        QCOMPARE(ascending, expected);
        QCOMPARE(Column(triangles, 0), triangleRows);  // the other grid stays
        QVERIFY(data->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(data->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(data->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

        ClickHeader(*window, "sgData", 0);
        QStringList descending = Column(data, 0).mid(0, keys.size());
        // Turning the list round lets the same expected list serve for both directions.
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(descending, expected);
        QCOMPARE(data->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        CheckGridShowsWorkspace(data, window->Workspace().sgData);

        // A text column keeps the alphabetical order.
        const int textCol = 8;  // "Status"
        // Guards the assumption of this step: if the column held numbers it would be sorted by
        // value and the alphabetical check below would test the wrong rule.
        QVERIFY(!window->Workspace().sgData.NumberCell(textCol, 1));
        ClickHeader(*window, "sgData", textCol);
        QStringList texts = Column(data, textCol).filter(QRegularExpression(QStringLiteral(".+")));
        QStringList sortedTexts = texts;
        sortedTexts.sort(Qt::CaseInsensitive);
        QCOMPARE(texts, sortedTexts);
        // A new calculation refills the grid: no arrow until the next click.
        window->RunCalculation();
        QVERIFY(!data->horizontalHeader()->isSortIndicatorShown());

        // A click on the triangle grid sorts that grid, not the raw-data grid.
        const QStringList before = Column(data, 0);
        ShowPage(*window, "TabSheet12");
        ClickHeader(*window, "sgDataTriangle", 1);
        QCOMPARE(Column(data, 0), before);
        CheckGridShowsWorkspace(triangles, window->Workspace().sgDataTriangle);
    }

    // Clicks the arrows and checks that the control, the workspace and the triangle grid agree on
    // the stem shown. The file is only opened, not calculated, so browsing must work from the
    // opened data alone.
    void browserStepsWithinItsRange() {
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});
        ShowPage(*window, "TabSheet12");
        auto* upDown = Child<TUpDownControl>(window.get(), "UpDown1");
        auto* grid = Child<TStringGridView>(window.get(), "sgDataTriangle");
        const int last = int(ws.hprData.stem.size()) - 1;
        QCOMPARE(upDown->Max(), last);
        // A stem without flat sections leaves the triangle grid without a data row, so an empty
        // text is expected in place of its key.
        const auto shownKey = [&](int stem) {
            const TStem& s = ws.hprData.stem[size_t(stem)];
            return FlatSectionsOf(s).empty() ? QString() : QString::number(s.stemKey);
        };

        // Each step starts where the one before it ended, so their order matters: 0 to 1, back to
        // 0, still 0, then to the last stem. From 0 the last step makes three clicks more than are
        // needed, and those must have no effect.
        const std::vector<std::tuple<const char*, QToolButton*, int, int>> steps = {
            {"right from the first", upDown->RightArrow(), 1, 1},
            {"left back", upDown->LeftArrow(), 1, 0},
            {"left at the first stays", upDown->LeftArrow(), 1, 0},
            {"right past the last stops", upDown->RightArrow(), last + 3, last},
        };
        for (const auto& [what, arrow, clicks, position] : steps) {
            for (int i = 0; i < clicks; ++i) QTest::mouseClick(arrow, Qt::LeftButton);
            QVERIFY2(upDown->Position() == position, what);
            QCOMPARE(ws.UpDown1.position, position);
            QCOMPARE(grid->CellText(0, 1), shownKey(position));
            CheckGridShowsWorkspace(grid, ws.sgDataTriangle);
        }
    }

    // Two clicks must lead back to the start: the panel is 185 high, folds to 31 with its grid
    // hidden, and opens to 185 again.
    void stemCountPanelFollowsItsCheckBox() {
        auto window = ShownWindow();
        ShowPage(*window, "TabSheet4");
        auto* panel = Child<QWidget>(window.get(), "Panel5");
        auto* grid = Child<TStringGridView>(window.get(), "sgNoOfStmsPerMachine");
        auto* box = Child<QCheckBox>(window.get(), "CheckBox1");
        QCOMPARE(box->text(), QStringLiteral("Visa antal stammar"));
        QCOMPARE(panel->height(), 185);
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(panel->height(), 31);
        QVERIFY(!grid->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(panel->height(), 185);
        QVERIFY(grid->isVisible());
    }

    void acceptanceChartsSplitHalfPlus20() {
        // Only the sum of the two widths counts, and halves go to the even number. The last case
        // tells this from ordinary rounding: 632.5 rounded up would give 653, not 652.
        const std::vector<std::tuple<int, int, int>> cases = {
            {521, 745, 653},  // 1266 / 2 + 20
            {521, 746, 654},  // 633.5 rounds to the even 634
            {520, 745, 652},  // 632.5 rounds to the even 632
        };
        for (const auto& [left, right, expected] : cases) QCOMPARE(LeftChartWidth(left, right), expected);

        auto window = ShownWindow();
        for (const auto& [page, splitterName] :
             std::vector<std::pair<const char*, const char*>>{{"TabSheet9", "Splitter1"}, {"TabSheet10", "Splitter2"}}) {
            ShowPage(*window, page);
            // Two window sizes, because the split has to be worked out again on each resize and
            // not just when the page is first shown.
            for (const QSize size : {QSize(1523, 683), QSize(1300, 700)}) {
                window->resize(size);
                QApplication::processEvents();
                const QList<int> widths = Child<QSplitter>(window.get(), splitterName)->sizes();
                QCOMPARE(widths.size(), 2);
                QVERIFY(widths[0] > 0 && widths[1] > 0);
                // The halves are taken from the two charts' widths alone; QSplitter's sizes()
                // leaves the handle out, so the sum is less than the width of the splitter.
                QCOMPARE(widths[0], RoundHalfEven((widths[0] + widths[1]) / 2.0) + 20);
            }
        }
    }

    // Switches between the diameter and volume classes and expects chart and counts to follow at
    // once, without a new click on the calculate button.
    void classChoiceRedrawsTheMachinePage() {
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        auto* chart = Child<TChartView>(window.get(), "Chart3");
        auto* counts = Child<TStringGridView>(window.get(), "sgNoOfStmsPerMachine");
        Child<QRadioButton>(window.get(), "rbtnVol")->click();  // before a calculation: nothing to redraw
        QVERIFY(chart->Categories().isEmpty());
        Child<QRadioButton>(window.get(), "rbtnDBH")->click();
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCalculate"), Qt::LeftButton);
        const QStringList perDbh = chart->Categories();
        const QString dbhHeading = counts->CellText(1, 0);
        QVERIFY(!perDbh.isEmpty());

        Child<QRadioButton>(window.get(), "rbtnVol")->click();
        QVERIFY(!window->Workspace().rbtnDBH);
        QVERIFY(chart->Categories() != perDbh);
        QVERIFY(counts->CellText(1, 0) != dbhHeading);
        Child<QRadioButton>(window.get(), "rbtnDBH")->click();
        // Switching back must give exactly the first labels, so nothing of the volume classes may
        // remain in the chart.
        QCOMPARE(chart->Categories(), perDbh);
    }

    // A grid scrolled sideways keeps its fixed column in view; the week grid
    // shows its filled columns only and is no wider than they are.

    void gridsKeepTheirFixedColumnAndFitTheirContent() {
        auto window = ShownWindow();
        // A narrow window forces the raw-data grid to scroll sideways; the check on the scroll
        // bar's maximum confirms that it does.
        window->resize(700, 500);
        Open(*window, {RealPath(kRealWithDiameters)});
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCalculate"), Qt::LeftButton);

        ShowPage(*window, "TabSheet2");
        auto* grid = Child<TStringGridView>(window.get(), "sgData");
        QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        // The fixed column is a second table view that lies as a child on top of the grid. It is
        // needed only while the real first column is scrolled away, so at scroll position 0 it
        // must be hidden.
        auto* fixed = grid->findChild<QTableView*>();
        QVERIFY(fixed && fixed->isVisible());
        QCOMPARE(fixed->width(), grid->columnWidth(0));
        // The point (5, 5) falls in the overlay's top cell, which must show grid row 1, since row
        // 0 is the heading. This would fail if the overlay scrolled on its own.
        QCOMPARE(fixed->indexAt(QPoint(5, 5)).data().toString(), grid->CellText(0, 1));
        grid->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        QVERIFY(!fixed->isVisible());

        ShowPage(*window, "TabSheet10");
        auto* weeks = Child<TStringGridView>(window.get(), "sgMeanStemVol");
        int shown = 0, width = 0;
        for (int c = 0; c < weeks->model()->columnCount(); ++c) {
            // A column is hidden when both its heading and its first data cell are empty. Column 0
            // is exempt and stays visible even if blank.
            QCOMPARE(weeks->isColumnHidden(c), c > 0 && weeks->CellText(c, 0).isEmpty() && weeks->CellText(c, 1).isEmpty());
            if (!weeks->isColumnHidden(c)) ++shown, width += weeks->columnWidth(c);
        }
        QVERIFY(shown > 1);
        QVERIFY(shown < weeks->model()->columnCount());
        // No wider than its columns, give or take a scroll bar's room.
        QVERIFY2(weeks->width() <= width + 2 * weeks->frameWidth() + 24, qPrintable(QString::number(weeks->width())));
    }

    // The deviation charts' left axis spans their values, negatives too, with
    // the zero line drawn; every other chart keeps its fixed range.

    void deviationChartsFollowTheirValues() {
        // Each chart is built on its own from its declaration and gets the same small values, so
        // no file or calculation can influence the axes.
        for (const TChartDecl& decl : Outputs().charts) {
            TChartView view(decl);
            view.resize(600, 400);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            std::map<std::string, TChartSeries> series;
            bool first = true;
            for (const TSeriesDecl* s : Outputs().SeriesOf(decl.name)) {
                // The first series starts at -0.6 and later ones at 0.4, so a chart of several
                // series spans -0.6 to 0.4 and has to take its axis from all of them.
                series[s->name].AddXY(10, first ? -0.6 : 0.4, "10");
                series[s->name].AddXY(12, 0.2, "12");
                first = false;
            }
            view.ShowData(decl.titles, series);
            QApplication::processEvents();
            const double min = view.YAxis()->min(), max = view.YAxis()->max();
            const QString what = QString::fromStdString(decl.name) + QStringLiteral(" %1..%2").arg(min).arg(max);
            if (decl.name == "Chart5" || decl.name == "Chart6") {
                // The axis must hold both extremes without going far beyond them: limits short of
                // -2 and 2 rule out a wide fixed range that would merely happen to contain the
                // values.
                QVERIFY2(min <= -0.6 && min > -2 && max >= 0.4 && max < 2, qPrintable(what));
                QVERIFY2(view.ShowsZeroLine(), qPrintable(what));
            } else if (decl.fixedYRange) {
                QVERIFY2(min == decl.fixedYRange->first && max == decl.fixedYRange->second, qPrintable(what));
                QVERIFY(!view.ShowsZeroLine());
            }
        }
    }

    // The season page: a cell's tooltip, its double click forwarded to the
    // workspace (the other pages then show that harvester's week), and back.
    void seasonHeatmapDrillsDownAndBack() {
        // Finds a filled cell by scanning the heatmap, double-clicks it, checks that the workspace
        // and group list narrow to that harvester, and then checks that the button restores the
        // whole season.
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        window->UserInterface().SetUnattended(true);  // the samples' faults ask nothing
        Open(*window, SamplePaths());
        window->RunCalculation();
        QVERIFY(ws.lastError.empty());
        QVERIFY(ws.season.rows.size() >= 2);
        ShowPage(*window, "TabSheetSeason");
        auto* heatmap = Child<TSeasonView>(window.get(), "SeasonHeatmap");
        auto* whole = Child<QPushButton>(window.get(), "bttnSeasonWhole");
        QVERIFY(!whole->isEnabled());
        // The first cell with stems of the second row, found by its tooltip.
        QPoint at;
        // Steps of 3 pixels are fine enough as long as the cells are larger than that. A null
        // point means not found yet, so both loops stop at the first hit.
        for (int y = 0; y < heatmap->height() && at.isNull(); y += 3)
            for (int x = 0; x < heatmap->width() && at.isNull(); x += 3) {
                const auto cell = heatmap->CellAt(QPoint(x, y));
                // CellAt gives the row first and then the column. The second row is used because a
                // drill-down that wrongly took the first harvester would otherwise go unnoticed.
                if (cell && cell->first == 1 && !ws.season.rows[1].cells[cell->second].Empty()) at = QPoint(x, y);
            }
        QVERIFY(!at.isNull());
        const QString tip = heatmap->ToolTipAt(at);
        QVERIFY2(tip.startsWith(QString::fromStdString(ws.season.rows[1].name)) && tip.contains(QStringLiteral("Stems: ")) &&
                     tip.contains(QStringLiteral("Acceptable volume: ")),
                 qPrintable(tip));
        // Saved before the double click, since the drill-down moves the end date back to the
        // chosen week and the button must bring this value back.
        const double end = ws.DatePickEnd;
        QTest::mouseDClick(heatmap, Qt::LeftButton, {}, at);
        QVERIFY(ws.SeasonDrilled());
        QVERIFY(whole->isEnabled());
        auto* groups = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        // Once drilled, the season has a single row, so rows[0] is the harvester that was rows[1]
        // before. Its groups[0] is an index into the group list, and that group alone may be
        // ticked.
        for (int i = 0; i < groups->count(); ++i)
            QCOMPARE(groups->item(i)->checkState(), i == int(ws.season.rows[0].groups[0]) ? Qt::Checked : Qt::Unchecked);
        QVERIFY(ws.DatePickEnd < end);
        QCOMPARE(ws.season.rows.size(), size_t(1));
        QTest::mouseClick(whole, Qt::LeftButton);
        QVERIFY(!ws.SeasonDrilled());
        // Dates are counted in days, so 1.0 / 86400 is one second: the time of day must come back
        // as well as the date.
        QVERIFY(std::abs(ws.DatePickEnd - end) < 1.0 / 86400);
        for (int i = 0; i < groups->count(); ++i) QCOMPARE(groups->item(i)->checkState(), Qt::Checked);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file:
// without it the code behind its slots is never compiled in and linking fails.
WINDOW_TEST_MAIN(TestWindowPages)

#include "test_window_pages.moc"
