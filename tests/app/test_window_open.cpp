// Opening files in the main window: what was read and refused, control
// measurements, Reset, the grouping lock, boxes answered by key, Cancel,
// progress, the file dialog and dropped files.

#include <QProcess>
#include <QRegularExpression>

#include "WindowTest.h"

// Each test builds its own window and works it as a user would, finding widgets by object name,
// and looks into the workspace for what the screen does not show. Where a box is expected, a
// TBoxAnswerer or TKeyAnswerer is created before the step that raises it: it answers the box,
// which would otherwise hold up the test, and keeps the texts for the checks.
class TestWindowOpen : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so that choices made in
    // one, such as the profile fallback, are not carried into the next.
    void init() { StartAsFirstStart(); }

    // Goes through three states: nothing open, where the export button raises a box; files
    // calculated, where exports are allowed; and Reset, which withdraws that again.
    void exportsWaitForACalculationOfTheFilesOpen() {
        TBoxAnswerer boxes;
        auto window = ShownWindow();
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnWorkbook"), Qt::LeftButton);
        // Retries while events are processed, because the box may be answered and noted after the
        // click has returned.
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(QStringLiteral("Run calculation")), qPrintable(boxes.texts[0]));
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        // ExportRefusal gives the reason against an export, so an empty string means that exports
        // may go ahead.
        QVERIFY(window->Workspace().ExportRefusal().empty());
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QVERIFY(!window->Workspace().ExportRefusal().empty());
    }

    // The profile choice and the species lists: defaults at first start, and
    // what was set comes back, entry by entry (blank lines dropped).

    void fileAccountBesideTheLog() {
        // Lives through both opens of this test, so the exact list compared at the end covers them
        // together.
        TBoxAnswerer boxes;
        auto window = ShownWindow();
        const QString firstOnly = RealPath("HPR_V0303_MaxiXplorer_0324_20220424.hpr");
        Open(*window, {RealPath(kRealWithDiameters), firstOnly});
        auto* table = Child<QTableWidget>(window.get(), "sgFileAccount");
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QLatin1String(kRealWithDiameters));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("37"));
        // With the default choice the second file's 5 stems are counted in column 3, and its note
        // tells what would analyse them. After the fallback is changed below, the same 5 stand in
        // column 6.
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("5"));
        QVERIFY(table->item(1, 7)->text().contains(QStringLiteral("would analyse")));

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        // Set between Reset and the next open because the account and the log line checked below
        // are made by the open itself; no calculation is run in this test.
        Child<QComboBox>(window.get(), "cbxProfileFallback")->setCurrentIndex(1);
        Open(*window, {firstOnly});
        // Reset keeps the table widget and drops its rows, so the pointer taken earlier still
        // serves and the two rows of the first open do not add to this one.
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("5"));
        QVERIFY(Child<TLogView>(window.get(), "Memo1")->toPlainText().contains(QStringLiteral("calibrated on averaged")));
        // The whole list is compared, not just one entry: two opens together raised a single box,
        // so one of them had nothing to report.
        QCOMPARE(boxes.texts, QStringList({"12% of single tree processed stems without diameter vector\n"
                                           "Of these 5: 5 with only a \"First\" profile, 0 with none."}));
    }

    void controlMeasurementsOpenBesideProductionFiles() {
        auto window = ShownWindow();
        auto* pageControl = Child<QTabWidget>(window.get(), "PageControl1");
        // A hidden tab keeps its index, so the number taken before the open is still right after
        // Reset has hidden the page.
        const int hqcPage = pageControl->indexOf(Child<QWidget>(window.get(), "TabSheetHqc"));
        Open(*window, {RealPath(kRealWithDiameters), RealPath("HQC_V0201_Rottne_Forester_H70_20170505.hqc"),
                       RealPath("HQC_V0201_Vimek_ForesterH70.hqc")});
        QVERIFY(pageControl->isTabVisible(hqcPage));
        ShowPage(*window, "TabSheetHqc");
        auto* machines = Child<TStringGridView>(window.get(), "sgHqcMachines");
        // CellText takes the column first, then the row, and row 0 is the heading. The two control
        // files give rows 1 and 2, which puts the line for all machines in row 3.
        QCOMPARE(machines->CellText(0, 3), QStringLiteral("All"));
        QCOMPARE(machines->CellText(3, 3), QStringLiteral("166"));
        QCOMPARE(Child<TStringGridView>(window.get(), "sgHqcStems")->CellText(1, 11), QStringLiteral("11069"));
        auto* scatter = Child<TChartView>(window.get(), "ChartHqcSd");
        QCOMPARE(scatter->XYSeries(QStringLiteral("SeriesHqcSd"))->count(), 11);
        // Two points are enough here, since they are the ends of a straight line; the measured
        // series beside it has 11.
        QCOMPARE(scatter->XYSeries(QStringLiteral("SeriesHqcOneToOne"))->count(), 2);
        auto* share = Child<TChartView>(window.get(), "ChartHqcShare");
        QCOMPARE(share->Categories().size(), 3);

        // The calibration page: the fleet with the head most in need first, and
        // the class charts of the group chosen above them.
        ShowPage(*window, "TabSheetHqcCalibration");
        auto* fleet = Child<TStringGridView>(window.get(), "sgHqcFleet");
        // This machine's file was opened after the other control file, so its place in row 1 comes
        // from the ranking and not from the order of opening.
        QVERIFY(fleet->CellText(0, 1).startsWith(QStringLiteral("Vimek")));
        auto* groups = Child<QComboBox>(window.get(), "cbxHqcClassGroup");
        QCOMPARE(groups->count(), 3);
        auto* classes = Child<TChartView>(window.get(), "ChartHqcDiaClass");
        QVERIFY(classes->TitleText().endsWith(groups->itemText(0)));
        // The first group has no marked points and the second has 2, so the pair of counts shows
        // that the chart was filled again and not just given a new title.
        QCOMPARE(classes->XYSeries(QStringLiteral("SeriesHqcDiaMarked"))->count(), 0);
        QVERIFY(classes->ShowsZeroLine());
        groups->setCurrentIndex(1);
        // Changing the index from code does not send activated, which Qt keeps for a choice made
        // by the user, so the test sends it itself. Without this line a slot connected to that
        // signal would not run.
        emit groups->activated(1);
        QVERIFY(classes->TitleText().endsWith(groups->itemText(1)));
        QCOMPARE(classes->XYSeries(QStringLiteral("SeriesHqcDiaMarked"))->count(), 2);
        // The production file's analysis is there as before.
        QVERIFY(Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        // Still one group: the two control files add none to the analysis of the production file.
        QVERIFY(window->Workspace().groups.size() == 1);

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QCOMPARE(machines->CellText(0, 1), QString());
        QCOMPARE(scatter->XYSeries(QStringLiteral("SeriesHqcSd"))->count(), 0);
        QVERIFY(window->Workspace().controls.data.empty());
        QVERIFY(!pageControl->isTabVisible(hqcPage));
        // The page was in use before Reset; once its tab is hidden another page has to be the
        // current one.
        QVERIFY(pageControl->currentIndex() != hqcPage);
    }

    void resetEmptiesDataAndItsFigures() {
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        // Shows that something was drawn before Reset; otherwise the check for empty series
        // further down would pass without proving anything.
        QVERIFY(!AllSeriesEmpty(*window));
        // Kept for comparison because the log is the one text that Reset leaves as it was.
        const QString log = Child<TLogView>(window.get(), "Memo1")->toPlainText();
        auto* memo2 = Child<QPlainTextEdit>(window.get(), "Memo2");
        const QString regressionAtStart = QStringLiteral("Regression lines");
        // The calculation has added lines below the heading, so finding the heading alone after
        // Reset means that they were removed.
        QVERIFY(memo2->toPlainText() != regressionAtStart);
        // The figures below the headings of the small result grids.
        const auto figures = [&](const char* name) {
            // Starts at column 1 because column 0 holds the row labels, which stay. Column leaves
            // out the heading row: after Reset sgAntStam counts as empty here although its cell
            // (1, 0) still reads "Antal stam".
            const auto* grid = Child<TStringGridView>(window.get(), name);
            QString all;
            for (int col = 1; col < grid->model()->columnCount(); ++col) all += Column(grid, col).join(QString());
            return all;
        };
        const char* const grids[] = {"sgKeyFigure", "sgAntStam", "sgNoOfStmsPerMachine", "sgMeanStemVol"};
        for (const char* name : grids) QVERIFY2(!figures(name).isEmpty(), name);

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);

        // These two grids list data rather than fixed rows, so after Reset column 0 must be empty
        // too, unlike in the result grids above.
        for (const char* name : {"sgData", "sgDataTriangle"}) {
            auto* grid = Child<TStringGridView>(window.get(), name);
            QVERIFY(!grid->CellText(0, 0).isEmpty());  // the header row stays
            for (int col = 0; col < grid->model()->columnCount(); ++col)
                QVERIFY(Column(grid, col).join(QString()).isEmpty());
        }
        QVERIFY(AllSeriesEmpty(*window));
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->count(), 0);
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachine")->count(), 0);
        // The controls are back where they were before the first open: nothing to reset or to
        // calculate, and the grouping free to change.
        QVERIFY(!Child<QPushButton>(window.get(), "bttnReset")->isEnabled());
        QVERIFY(!Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        QVERIFY(Child<QGroupBox>(window.get(), "RadioGroup1")->isEnabled());
        QCOMPARE(Child<TLogView>(window.get(), "Memo1")->toPlainText(), log);
        // The figures of the forgotten files go with them; the headings stay.
        QCOMPARE(memo2->toPlainText(), regressionAtStart);
        for (const char* name : grids) QVERIFY2(figures(name).isEmpty(), name);
        QCOMPARE(Child<TStringGridView>(window.get(), "sgAntStam")->CellText(1, 0), QStringLiteral("Antal stam"));
        // The reference taken at the start is still good, because Reset empties the workspace and
        // does not replace it.
        QVERIFY(ws.hprData.stem.empty());

        // Nor does another file's open bring them back.
        TBoxAnswerer boxes;
        Open(*window, {RealPath(kRealOtherMachine)});
        // Opening reads the data but calculates nothing, so the regression text and the key
        // figures must stay empty until a calculation is run.
        QCOMPARE(memo2->toPlainText(), regressionAtStart);
        QVERIFY(figures("sgKeyFigure").isEmpty());
    }

    void groupingSwitchesUntilFilesAreOpened() {
        auto window = ShownWindow();
        auto* label = Child<QLabel>(window.get(), "lblGrpCategory");
        auto* pages = Child<QTabWidget>(window.get(), "PageControl1");
        auto* radioGroup = Child<QGroupBox>(window.get(), "RadioGroup1");
        TBoxAnswerer boxes;

        // No file is open yet, so the switch takes effect at once: the label, the captions of the
        // three pages and the names of the still empty series all change from harvesters to weeks.
        ClickItem(RadioItem(window.get(), "Week"));
        QCOMPARE(label->text(), QStringLiteral("Weeks/Veckor"));
        QCOMPARE(pages->tabText(pages->indexOf(Child<QWidget>(window.get(), "TabSheet4"))), QStringLiteral("Diagram per week"));
        QCOMPARE(pages->tabText(pages->indexOf(Child<QWidget>(window.get(), "TabSheet5"))), QStringLiteral("Trend line per week"));
        QCOMPARE(pages->tabText(pages->indexOf(Child<QWidget>(window.get(), "TabSheet8"))),
                 QStringLiteral("Diagram deviation per week"));
        QCOMPARE(Child<TChartView>(window.get(), "Chart3")->BarSet(QStringLiteral("SeriesMachine1"))->label(),
                 QStringLiteral("Week 1"));
        QCOMPARE(Child<TChartView>(window.get(), "Chart4")->XYSeries(QStringLiteral("serRegr6"))->name(),
                 QStringLiteral("Week 6"));
        ClickItem(RadioItem(window.get(), "Harvester"));
        QCOMPARE(label->text(), QStringLiteral("Harvester/Skördare"));
        // Neither switch, to weeks or back, raised a box. The list starts to fill only when the
        // locked workspace is asked directly further down.
        QVERIFY(boxes.texts.isEmpty());

        // Once files are opened, the group shows locked, saying what unlocks it; a click changes nothing.
        Open(*window, {RealPath(kRealWithDiameters)});
        QVERIFY(!radioGroup->isEnabled());
        QVERIFY2(radioGroup->toolTip().contains(QLatin1String("\"Reset\" unlocks")), qPrintable(radioGroup->toolTip()));
        // Qt gives no mouse clicks to a disabled widget, so the click is lost without a message
        // and the choice stays on Harvester.
        ClickItem(RadioItem(window.get(), "Week"));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(RadioItem(window.get(), "Harvester")->isChecked());
        QCOMPARE(label->text(), QStringLiteral("Harvester/Skördare"));
        // The workspace still refuses a switch with the box, should any path reach it.
        TWorkspace& locked = window->Workspace();
        // Calls the workspace itself and so goes past the disabled radio buttons, reaching the
        // check that the window normally keeps the user away from.
        locked.RadioGroup1Click(TGrouping::Week);
        QCOMPARE(boxes.texts, QStringList({"Application must be \"Reset\" to change between week and machine!"}));
        // value(0) on an empty list would give NoIcon as well, so this line relies on the
        // comparison above, which has made sure that there is one box.
        QCOMPARE(boxes.icons.value(0), QMessageBox::NoIcon);
        QVERIFY(!locked.RadioGroup1Enabled);
        QVERIFY(locked.grouping == TGrouping::Harvester);

        // Reset unlocks; files opened in week grouping list their weeks.
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QVERIFY(radioGroup->isEnabled());
        QVERIFY(radioGroup->toolTip().isEmpty());
        ClickItem(RadioItem(window.get(), "Week"));
        // Still the single box from the refused switch: after Reset the change to weeks needs no
        // message.
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(label->text(), QStringLiteral("Weeks/Veckor"));
        Open(*window, {RealPath(kRealWithDiameters)});
        auto* groups = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        QCOMPARE(groups->count(), 1);
        // The expected label is worked out from the creation date in the file, so no week number
        // is fixed here. The date is read after the open, when hprData holds that file.
        const std::string week = WeekLabel(XMLTimeStamp2DateTime(window->Workspace().hprData.creationDate));
        QCOMPARE(groups->item(0)->text(), QString::fromStdString(week));
    }

    // Qt Test runs this first and then the test of the same name once for each row. The column
    // names must match the names in QFETCH, and the icon travels as an int so that the enum needs
    // no registration as a metatype.
    void messagesReachTheUserAndLoadedDataStays_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("stems without diameter vectors")
            << RealPath(kRealWithoutDiameters) << int(QMessageBox::Warning)
            << QStringLiteral("File not read. File with stems does not include diameter vector: ") +
                   QLatin1String(kRealWithoutDiameters);
        // Just a marker: the file does not exist yet, and the test writes it into its own
        // temporary directory when it sees this name.
        QTest::newRow("malformed document") << QStringLiteral("bad.hpr") << int(QMessageBox::Critical)
                                            << QStringLiteral("bad.hpr");
    }

    // The two rows fail in different ways, one file refused with a warning and the other broken
    // with an error, and the same demands hold for both: one box, the earlier data untouched, the
    // file named in the status line.
    void messagesReachTheUserAndLoadedDataStays() {
        QFETCH(QString, file);
        QFETCH(int, icon);
        QFETCH(QString, text);
        QTemporaryDir dir;
        if (file == QLatin1String("bad.hpr")) {
            file = dir.filePath(file);
            // Machine is closed while StemDiameters and Stem are still open, so the text is not
            // well-formed XML and the parser has to give up on it.
            testsupport::WriteFile(file.toStdString(),
                                   "<?xml version=\"1.0\"?>\n<HarvestedProduction><Machine><Stem>\n"
                                   "<StemDiameters>1 2 3</Machine>\n");
        }
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});
        const size_t stems = ws.hprData.stem.size();
        QVERIFY(stems > 0);

        // Created after the first open, so the one text counted below can come only from the file
        // that fails.
        TBoxAnswerer boxes;
        Open(*window, {file});
        QCOMPARE(boxes.texts.size(), 1);
        // Only a part is looked for, since the box for the malformed file has more to say than the
        // name given in the row.
        QVERIFY2(boxes.texts[0].contains(text), qPrintable(boxes.texts[0]));
        QCOMPARE(int(boxes.icons[0]), icon);
        QCOMPARE(ws.hprData.stem.size(), stems);
        // A failed open must also take back the wait cursor; an override left in place would cover
        // the whole application.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The file not read, by an error or refused, is named below the pages.
        const QString status = Child<QStatusBar>(window.get(), "StatusBar1")->currentMessage();
        QVERIFY2(status.contains(QFileInfo(file).fileName()), qPrintable(status));
        // Whole on hover, where the line is wider than the window.
        QCOMPARE(Child<QStatusBar>(window.get(), "StatusBar1")->toolTip(), status);
        // The first file is still loaded, so it can be calculated and further files opened in
        // spite of the failure.
        QVERIFY(Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        QVERIFY(Child<QPushButton>(window.get(), "bttnOpen")->isEnabled());
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QVERIFY(Child<QStatusBar>(window.get(), "StatusBar1")->currentMessage().isEmpty());
    }

    // A box during a long open: it stays in front of the progress dialog and
    // answers the Enter key however long the user takes; the data are those of
    // an open without a window.

    void boxDuringAMultiFileOpenAnswersTheKey() {
        // The refused file stands in the middle, so its box comes up while there is still a file
        // to read after it.
        const QStringList files = {RealPath(kRealWithDiameters), RealPath(kRealWithoutDiameters),
                                   RealPath(kRealOtherMachine)};
        auto window = ShownWindow();
        TKeyAnswerer keys(*window, 4500);  // longer than any dialog takes to appear
        Open(*window, files);
        QVERIFY(!keys.hung);
        QVERIFY(!keys.progressInFront);
        QVERIFY(!keys.texts.isEmpty());
        QVERIFY2(keys.texts[0].startsWith(QStringLiteral("File not read.")), qPrintable(keys.texts[0]));
        // After the open neither the progress dialog nor the wait cursor may be left, although a
        // box interrupted the work.
        QCOMPARE(window->UserInterface().ProgressDialog(), nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Opens the same files in a second workspace whose user interface just collects messages.
        // Its result is the measure for the window's, so no counts of stems or groups need to be
        // written into the test.
        TCollectingUserInterface quiet;
        TWorkspace alone(quiet);
        std::vector<std::string> paths;
        for (const QString& f : files) paths.push_back(f.toStdString());
        alone.bttnOpenClick(paths);
        const TWorkspace& ws = window->Workspace();
        QCOMPARE(ws.hprData.stem.size(), alone.hprData.stem.size());
        QCOMPARE(ws.Memo1, alone.Memo1);
        QCOMPARE(ws.GroupKeys(), alone.GroupKeys());
        QCOMPARE(ws.sgDataTriangle.Row(1), alone.sgDataTriangle.Row(1));
        // One collected message for each box that was answered: the window shows neither more nor
        // fewer than the workspace sends.
        QCOMPARE(int(quiet.messages.size()), int(keys.texts.size()));
        // The status line counts the files and names the one not read.
        const QString status = Child<QStatusBar>(window.get(), "StatusBar1")->currentMessage();
        // Three paths were passed and the middle one was refused, which leaves 2 read.
        QVERIFY2(status.startsWith(QStringLiteral("3 files chosen, 2 read.")), qPrintable(status));
        QVERIFY2(status.contains(QLatin1String(kRealWithoutDiameters)), qPrintable(status));
    }

    // A cancelled open dialog changes nothing: the log stays and "Run
    // calculation" still finds the harvester.

    void cancelledDialogChangesNothing() {
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        auto* count = Child<TStringGridView>(window.get(), "sgAntStam");
        QStringList counts;
        for (int row = 1; row <= 3; ++row) counts << count->CellText(1, row);
        const QString log = Child<TLogView>(window.get(), "Memo1")->toPlainText();

        // An empty optional stands for a dialog that was cancelled. The chooser replaces the file
        // dialog, so the click returns without anyone having to answer one.
        window->SetFileChooser([] { return std::optional<QStringList>(); });
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnOpen"), Qt::LeftButton);
        QCOMPARE(Child<TLogView>(window.get(), "Memo1")->toPlainText(), log);
        // Calculating again shows that the data themselves are still there; comparing the grid
        // alone could pass on figures left over from the first run.
        window->RunCalculation();
        QStringList after;
        for (int row = 1; row <= 3; ++row) after << count->CellText(1, row);
        QCOMPARE(after, counts);
    }

    // Cancel ends the open after the current file, without an error box; what
    // was read is listed and "Run calculation" runs on it; the status line
    // names where the open stopped until Reset.

    void cancelKeepsWhatWasRead() {
        const QStringList files = {RealPath(kRealWithDiameters), RealPath(kRealWithoutDiameters),
                                   RealPath(kRealOtherMachine)};
        auto window = ShownWindow();
        TKeyAnswerer keys(*window, 50);
        // Runs while the box for the second file is up, which fixes the moment of the cancel: the
        // first file has been read, the third has not been started. ProgressDialog may be null,
        // hence the test before the button is looked up.
        keys.beforeAnswer = [&] {
            if (QDialog* progress = window->UserInterface().ProgressDialog())
                progress->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        };
        Open(*window, files);
        QVERIFY(!keys.hung);
        QCOMPARE(keys.texts.size(), 1);  // the warning of the second file, no error box
        TWorkspace& ws = window->Workspace();
        QVERIFY(ws.openCancelled);
        // The open stops at the file it would have read next, files[2], and names that one, not
        // the refused files[1]. Being cancelled is not an error, so lastError stays empty.
        QCOMPARE(QString::fromStdString(ws.openStoppedAt), files[2]);
        QVERIFY(ws.lastError.empty());

        // A workspace that opened nothing but the first file is the measure: after the cancel the
        // window must hold the same stems and groups, with nothing of the third file.
        TCollectingUserInterface quiet;
        TWorkspace first(quiet);
        first.bttnOpenClick(std::vector<std::string>{files[0].toStdString()});
        QCOMPARE(ws.hprData.stem.size(), first.hprData.stem.size());
        QCOMPARE(ws.GroupKeys(), first.GroupKeys());
        auto* status = Child<QStatusBar>(window.get(), "StatusBar1");
        QVERIFY2(status->currentMessage().contains(QLatin1String(kRealOtherMachine)), qPrintable(status->currentMessage()));
        auto* calculate = Child<QPushButton>(window.get(), "bttnCalculate");
        QVERIFY(calculate->isEnabled());
        QVERIFY(Child<QPushButton>(window.get(), "bttnReset")->isEnabled());
        QTest::mouseClick(calculate, Qt::LeftButton);
        // The reference is calculated as well, so that the figures are compared and not just the
        // data that were read.
        first.bttnCalculateClick();
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(Child<TStringGridView>(window.get(), "sgAntStam")->CellText(1, row),
                     QString::fromStdString(first.sgAntStam.Cell(1, row)));
        // A new open that runs to its end drops the note.
        Open(*window, {files[0]});
        QVERIFY2(!status->currentMessage().contains(QStringLiteral("cancelled")), qPrintable(status->currentMessage()));
    }

    // One file that cannot be read among several: the others are read, one
    // box names it, and "Run calculation" runs on the rest.

    void unreadableFileAmongOthers() {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.hpr"));
        testsupport::WriteFile(bad.toStdString(), "<?xml version=\"1.0\"?>\n<HarvestedProduction><Machine><Stem>\n"
                                                  "<StemDiameters>1 2 3</Machine>\n");
        auto window = ShownWindow();
        TBoxAnswerer boxes;
        const QString samples = QStringLiteral(HPR_SAMPLES_DIR);
        // The bad file is given twice, first and between the samples, so reading must go on after
        // a failure at the start as well as after a later one.
        Open(*window, {bad, samples + QStringLiteral("/good-head_2024-03-08.hpr"), bad,
                       samples + QStringLiteral("/poor-head_2024-03-08.hpr")});
        // Counts the error boxes alone, so warnings about the samples would not disturb the check.
        // It must come before the next line, where indexOf would give -1 if there were no such
        // box.
        QCOMPARE(boxes.icons.count(QMessageBox::Critical), 1);
        const QString error = boxes.texts[boxes.icons.indexOf(QMessageBox::Critical)];
        // Both failures are gathered in the one box, which therefore names the path twice.
        QCOMPARE(error.count(bad), 2);
        TWorkspace& ws = window->Workspace();
        // One group from each sample; the calculation below must then give a summary for both.
        QCOMPARE(ws.GroupKeys().size(), size_t(2));
        auto* calculate = Child<QPushButton>(window.get(), "bttnCalculate");
        QVERIFY(calculate->isEnabled());
        QTest::mouseClick(calculate, Qt::LeftButton);
        QCOMPARE(ws.groupSummaries.size(), size_t(2));
        QVERIFY(!Child<TStringGridView>(window.get(), "sgKeyFigure")->CellText(1, 1).isEmpty());
    }

    void progressDialogOnlyForManyOrLargeFiles() {
        QTemporaryDir dir;
        QFile large(dir.filePath(QStringLiteral("large.hpr")));
        // resize sets the length to 25 MiB (26,214,400 bytes) without writing any content. The
        // length is all this test needs, because the file is never read.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(25 * 1024 * 1024));  // sparse
        large.close();
        const QString small = RealPath(kRealWithDiameters);

        // Both cases pass a count of 1, so it is the size of the file alone that decides whether
        // the dialog appears.
        const std::vector<std::tuple<const char*, QString, int, bool>> cases = {
            {"one small file", small, 1, false},
            {"one large file", large.fileName(), 1, true},
        };
        for (const auto& [what, path, count, shown] : cases) {
            auto window = ShownWindow();
            window->UserInterface().Progress(0, count, path.toStdString());
            QDialog* dialog = window->UserInterface().ProgressDialog();
            // A dialog that was never made and one that is hidden both count as not shown.
            QVERIFY2((dialog && dialog->isVisible()) == shown, what);
            // One file's bar moves with the reading rather than standing at 0 % to the end.
            if (shown) {
                window->UserInterface().FileProgress(40);
                const auto* bar = dialog->findChild<QProgressBar*>();
                // The bar runs over the percent of the one file, so 40 passed in is 40 of 100.
                // Counted in files it would have a single step.
                QCOMPARE(bar->maximum(), 100);
                QCOMPARE(bar->value(), 40);
            }
            // Also called when no dialog was shown, and must leave none behind in either case.
            window->UserInterface().EndProgress();
            QVERIFY2(!window->UserInterface().ProgressDialog(), what);
        }
    }

    void dialogFilterAndDroppedFiles() {
        // Checks the filter in the form Qt expects: entries separated by two semicolons, each with
        // its patterns in parentheses and spaces between them.
        QCOMPARE(QtFileFilter(QString::fromStdString(OpenDialogFilter())),
                 QStringLiteral("All supported files (*.hpr *.hpr.gz *.hqc *.hqc.gz);;"
                                "Hpr-, thp-, oin-, pin-, spi-files (*.hpr *.thp *.oin *.pin *.spi);;"
                                "Hqc files (*.hqc *.hqc.gz);;Stm files (*.stm);;Apt files (*.apt);;Pri files (*.pri);;"
                                "Alla filer (*)"));

        auto window = ShownWindow();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(RealPath(kRealWithDiameters))});
        // The drag is played by hand: the enter event has to be accepted, for in a real drag Qt
        // sends the drop only to a widget that accepted the enter. Both events carry the same mime
        // data, which must outlive them.
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        // Waits with retries, since the files may be opened after the drop event has returned.
        QTRY_COMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->count(), 1);
        QVERIFY(Child<TLogView>(window.get(), "Memo1")->toPlainText().contains(QLatin1String(kRealWithDiameters)));
    }

    // The menu bar: every entry with its keys, wired to what it names; the
    // View menu and the page bar name every page and follow the current one.

    void filesDroppedOnAChartOpen() {
        auto window = ShownWindow();
        auto* chart = Child<TChartView>(window.get(), "Chart1");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(RealPath(kRealWithDiameters))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // A scroll area gets its drag events on the viewport, so this is where a file dropped on
        // the chart would arrive.
        QApplication::sendEvent(chart->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart->viewport(), &drop);
        QTRY_COMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->count(), 1);
    }

    // Control measurements alone show their page; beside production files the page shown stays.

    void controlMeasurementsAloneShowTheirPage() {
        auto window = ShownWindow();
        auto* pages = Child<QTabWidget>(window.get(), "PageControl1");
        const QString hqc = RealPath("HQC_V0201_Rottne_Forester_H70_20170505.hqc");
        Open(*window, {hqc});
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheetHqc"));
        QVERIFY(Child<QToolButton>(window.get(), "bttnPageTabSheetHqc")->isChecked());

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        // Starts the second half from a known page, so the last comparison shows that the open
        // left it alone.
        pages->setCurrentIndex(0);
        Open(*window, {RealPath(kRealWithDiameters), hqc});
        QCOMPARE(pages->currentIndex(), 0);
    }

    // The report: each harvester's page shows the share of its own control
    // stems (matched by machine key) or says it has none; the first page
    // keeps every setting however long the harvesters' names are.

    void reportPagesKeepToTheirHarvester() {
        QTemporaryDir dir;
        // Two harvesters with long names: the same stems under a second machine key.
        const std::string key = "731fcc0b022841534230ca5c056807f2";
        // Writes a changed copy of the real file: 70 letters put in front of the maker's name make
        // it long, and the machine key is replaced wherever it occurs. The stems stay the same, so
        // differences between the two harvesters' pages can come only from the key.
        const auto copy = [&](const QString& name, const std::string& machineKey) {
            std::string text = testsupport::ReadFile(testsupport::RealFile(kRealWithDiameters));
            const std::string maker = "<MachineBaseManufacturer>";
            // If the tag were missing, find would give npos and replace would throw, so a sample
            // that no longer fits stops the test here.
            text.replace(text.find(maker), maker.size(), maker + std::string(70, 'N') + " ");
            // The search goes on behind the text just put in. The first copy replaces the key by
            // itself, and starting again at the same place would find it for ever.
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + machineKey.size()))
                text.replace(at, key.size(), machineKey);
            const QString path = dir.filePath(name);
            testsupport::WriteFile(path.toStdString(), text);
            return path;
        };
        const QString first = copy(QStringLiteral("first.hpr"), key);
        const QString second = copy(QStringLiteral("second.hpr"), "SE-SECOND-HARVESTER");
        // Control stems of the first harvester only.
        std::string hqc = testsupport::ReadFile(std::string(HPR_REAL_DATA_DIR) + "/../hqc/control_small.hqc");
        // Replaces the three characters of the sample's machine key by the key of the first
        // harvester, which is what ties these control stems to it.
        hqc.replace(hqc.find("M-7"), 3, key);
        const QString control = dir.filePath(QStringLiteral("control.hqc"));
        testsupport::WriteFile(control.toStdString(), hqc);

        auto window = ShownWindow();
        TBoxAnswerer boxes;
        Open(*window, {first, second, control});
        window->RunCalculation();
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        // ExportReport returns the error text, so an empty string means that the report was
        // written.
        QCOMPARE(window->ExportReport(pdf), QString());
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(60000));
        // pdftotext ends each page with a form feed, so the split gives one entry per page. It
        // gives at least one even for empty output, which keeps pages[0] valid.
        QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
        // Runs of spaces and line breaks become single spaces. Without this the padding between a
        // label and its value would keep "Start height (cm) 250" from being found.
        for (QString& page : pages) page = page.simplified();
        const QString& title = pages[0];
        for (const char* setting : {"Start height (cm) 250", "Min diameter ob/pb (mm) 120", "Max DBH (mm) 999",
                                    "Factor (multiplication) 1.40", "Intercept 0.3"})
            QVERIFY2(title.contains(QLatin1String(setting)), setting);
        QStringList summaries;
        for (const QString& page : pages)
            if (page.startsWith(QStringLiteral("Summary: Harvester"))) summaries << page;
        // Has to hold before the two entries are used by index below.
        QCOMPARE(summaries.size(), 2);
        const QString share = QStringLiteral("Control measurements: diameter points within ±4 mm (%) ");
        // The label contains parentheses, which would be read as a group if it were not escaped.
        // What follows must be a number with one decimal and a space, such as "87.5 ".
        const QRegularExpression ownShare(QRegularExpression::escape(share) + QStringLiteral("\\d+\\.\\d "));
        QVERIFY2(summaries[0].contains(ownShare), qPrintable(summaries[0]));
        // The second harvester has the same stems but a key that the control file does not
        // contain, so its page must say so instead of showing the first one's share.
        QVERIFY2(summaries[1].contains(share + QStringLiteral("none for this harvester")), qPrintable(summaries[1]));
    }
};

WINDOW_TEST_MAIN(TestWindowOpen)

#include "test_window_open.moc"
