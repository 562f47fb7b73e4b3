// The main window's settings: the fields' defaults and layout, what is stored
// and read back, a field whose text is no number, and numbers in the user's locale.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "WindowTest.h"
#include "app/DownloadWindow.h"

// Drives the application's main window through Qt Test: a test builds a window, sets or clicks
// child widgets found by object name, then compares what the widgets show, what the workspace
// holds or what lies in the settings store. Persistence is checked with two windows in turn, the
// first being closed and destroyed before the second reads the store. That store is a file on disk
// shared by the tests, so init() runs before every test function and data row. Methods ending in
// _data supply the rows for the test of the same name. Other tests open a real file and run the
// calculation to see how field texts and the locale affect its results.
class TestWindowSettings : public QObject {
    Q_OBJECT

private slots:
    void init() { StartAsFirstStart(); }

    void startsWithLayoutAndDefaults() {
        auto window = ShownWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("hprTrevald v" HPRTREVALD_VERSION));

        const std::vector<std::pair<const char*, const char*>> pages = {
            {"TabSheet1", "Scatter diagram"},
            {"TabSheet9", "Acceptable diameter measuring per DBH-class"},
            {"TabSheet10", "Acceptable diameter measuring per week"},
            {"TabSheet3", "Diagram per species"},
            {"TabSheet4", "Diagram per machine"},
            {"TabSheet5", "Trend line per machine"},
            {"TabSheet7", "Diagram deviation per species"},
            {"TabSheet8", "Diagram deviation per machine"},
            {"TabSheetSeason", "Säsong"},
            {"TabSheetHqc", "Control measurements"},
            {"TabSheetHqcCalibration", "Calibration"},
            {"TabSheet11", "Settings"},
            {"TabSheet6", "Logg"},
            {"TabSheet2", "Raw data"},
            {"TabSheet12", "Raw data per Triangle"}};
        auto* pageControl = Child<QTabWidget>(window.get(), "PageControl1");
        // The count is compared first because a failed QCOMPARE leaves the test, so the loop below
        // can't index past the end of the table.
        QCOMPARE(pageControl->count(), int(pages.size()));
        // The table's order is the tab order. In the visibility check, rfind with position 0 can
        // match only at the start of the name, so it is a prefix test: "TabSheetHqcCalibration"
        // gives 0 and must be hidden, "TabSheetSeason" gives npos and must be visible.
        for (int i = 0; i < pageControl->count(); ++i) {
            QCOMPARE(pageControl->widget(i)->objectName(), QLatin1String(pages[size_t(i)].first));
            // Captions go through fromUtf8 because "Säsong" holds a two-byte character that
            // QLatin1String would turn into two; the object names above are plain ASCII.
            QCOMPARE(pageControl->tabText(i), QString::fromUtf8(pages[size_t(i)].second));
            // The control measurements' pages show only while hqc files are open.
            QCOMPARE(pageControl->isTabVisible(i), std::string(pages[size_t(i)].first).rfind("TabSheetHqc", 0) != 0);
        }
        QCOMPARE(pageControl->currentIndex(), 0);

        const std::vector<std::tuple<const char*, const char*, bool>> buttons = {
            {"bttnOpen", "Open hpr-files..", true},
            {"bttnReset", "Reset", false},
            {"bttnCalculate", "Run calculation", false},
            {"Button1", "Download from Verdalo ftp...", true},
            {"bttnCopyRawData", "Copy raw data", true},
            {"bttnCopyRawTrianlge", "Copy raw data per triangle", true}};
        for (const auto& [name, caption, enabled] : buttons) {
            auto* button = Child<QPushButton>(window.get(), name);
            // The table's captions carry no ampersand while text() must hold exactly one, so the
            // caption is compared through ShownText and the mnemonic is counted on the raw text.
            QCOMPARE(ShownText(button), QLatin1String(caption));
            QVERIFY2(button->text().count(QLatin1Char('&')) == 1, name);  // a mnemonic each
            QCOMPARE(button->isEnabled(), enabled);
        }

        // Each field's tooltip gives its default and says when it takes effect.
        const std::vector<std::tuple<const char*, const char*, const char*>> edits = {
            {"lbledtStartH", "250", "when files are opened"},
            {"lbledtMinDia", "120", "when files are opened"},
            {"lbledtMaxDBH", "999", "at \"Run calculation\""},
            {"edtUpperLimitFactor", "1.40", "at \"Run calculation\""},
            {"edtUpperLimitIntercept", "0.3", "at \"Run calculation\""},
            {"edtHqcDiameterLimit", "4", "at \"Run calculation\""},
            {"edtHqcLengthLow", "-1", "at \"Run calculation\""},
            {"edtHqcLengthHigh", "2", "at \"Run calculation\""},
            {"edtHqcDiaThreshold", "2", "at \"Run calculation\""},
            {"edtHqcLenThreshold", "1", "at \"Run calculation\""},
            {"edtHqcMinPoints", "10", "at \"Run calculation\""}};
        for (const auto& [name, text, when] : edits) {
            auto* edit = Child<QLineEdit>(window.get(), name);
            QCOMPARE(edit->text(), QLatin1String(text));
            // The tooltip must quote the default exactly as the field shows it, "1.40" and not
            // "1.4", so a changed default has to be changed in both places.
            QVERIFY(edit->toolTip().contains(QStringLiteral("Default ") + QLatin1String(text)));
            QVERIFY(edit->toolTip().contains(QStringLiteral("Takes effect ") + QString::fromUtf8(when)));
        }

        QCOMPARE(Child<QGroupBox>(window.get(), "RadioGroup1")->title(), QStringLiteral("Group per machine or week"));
        QVERIFY(RadioItem(window.get(), "Harvester")->isChecked());
        QCOMPARE(Child<QLabel>(window.get(), "lblGrpCategory")->text(), QStringLiteral("Harvester/Skördare:"));
        // isVisible() is true only when every ancestor is shown as well, so this check needs a
        // shown window with the list's page in front. With "Harvester" checked, one machine list
        // is shown and the other hidden.
        QVERIFY(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->isVisible());
        QVERIFY(!Child<QListWidget>(window.get(), "CheckListBoxMachine")->isVisible());
        auto* species = Child<QListWidget>(window.get(), "chkbxSpecies");
        QCOMPARE(species->count(), 3);
        QCOMPARE(species->item(2)->text(), QStringLiteral("Övr/Muu/Other"));
        QCOMPARE(Child<QDateTimeEdit>(window.get(), "DatePickStart")->text(), QStringLiteral("2010/10/05"));
        QCOMPARE(Child<QDateTimeEdit>(window.get(), "DatePickEnd")->date(), QDate::currentDate());

        auto* counts = Child<TStringGridView>(window.get(), "sgAntStam");
        // CellText takes the column first: (1, 0) is the heading over the counts and (0, 3) the
        // label of the third species row, below the heading row.
        QCOMPARE(counts->CellText(1, 0), QStringLiteral("Antal stam"));
        QCOMPARE(counts->CellText(0, 3), QStringLiteral("Övr"));
        QCOMPARE(Child<QPlainTextEdit>(window.get(), "Memo2")->toPlainText(), QStringLiteral("Regression lines"));
        QCOMPARE(Child<TUpDownControl>(window.get(), "UpDown1")->Max(), 100);

        // Closing the first start stores every value, as texts.
        window->close();
        // The organisation and application names together pick the store, so they must match those
        // the window uses.
        QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
        store.beginGroup(QStringLiteral("Settings"));
        for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{
                 {"StartH", "250"}, {"MinDia", "120"}, {"MaxDBH", "999"}, {"UpperLimitFactor", "1.40"},
                 {"UpperLimitIntercept", "0.3"}, {"HqcDiameterLimit", "4"}, {"HqcLengthLow", "-1"},
                 {"HqcLengthHigh", "2"}, {"HqcDiaThreshold", "2"}, {"HqcLenThreshold", "1"}, {"HqcMinPoints", "10"}}) {
            const QVariant stored = store.value(QLatin1String(key));
            // toString() would also accept a stored integer 250, so the type is checked on its
            // own. Text matters for values such as "1.40", which a stored double would give back
            // without its last zero.
            QCOMPARE(stored.typeId(), int(QMetaType::QString));
            QCOMPARE(stored.toString(), QLatin1String(text));
        }
    }

    // The rows hold texts that a settings file in INI form gives a meaning of its own: an unquoted
    // comma separates list items, a leading "@" marks an encoded variant, a semicolon starts a
    // comment, and blanks around a value are dropped unless quoted.
    void settingsComeBackVerbatim_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not a number") << QStringLiteral("abc");
        QTest::newRow("decimal comma") << QStringLiteral("1,40");
        QTest::newRow("blanks around") << QStringLiteral("  7 ");
        QTest::newRow("empty") << QString();
        QTest::newRow("leading at sign") << QStringLiteral("@Variant(x)");
        QTest::newRow("non-ASCII") << QStringLiteral("Övr; 3=4");
    }

    // Writes a different text into each of eight fields, closes the window and reads them back in
    // a second one. The field's index is appended, so "1,40" becomes "1,400" in the first field
    // and "1,407" in the last; two fields stored under one key or swapped would therefore show up.
    void settingsComeBackVerbatim() {
        QFETCH(QString, text);
        const char* const names[] = {"lbledtStartH",        "lbledtMinDia",           "lbledtMaxDBH",
                                     "edtUpperLimitFactor", "edtUpperLimitIntercept", "edtHqcDiameterLimit",
                                     "edtHqcLengthLow",     "edtHqcLengthHigh"};
        {
            // The block destroys the first window before the second is built, so the texts can
            // come back only by way of the store.
            auto window = ShownWindow();
            int n = 0;
            for (const char* name : names) Child<QLineEdit>(window.get(), name)->setText(text + QString::number(n++));
            window->close();
        }
        auto window = ShownWindow();
        // Counting restarts at 0 and walks the same array, which pairs each name with the suffix
        // it was given above.
        int n = 0;
        for (const char* name : names) QCOMPARE(Child<QLineEdit>(window.get(), name)->text(), text + QString::number(n++));
    }

    // A value written by hand without quotes, "2,0", comes back as written.

    void settingWrittenByHandComesBackAsWritten() {
        // The path is asked of QSettings rather than spelled out, so the file written here is the
        // one the window will read.
        const QString path = QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).fileName();
        // Opening a QFile for writing creates the file but not its folder, which may not exist
        // yet.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            // Leaving the block closes the file and flushes its buffer; the window must not be
            // built before that.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // QSettings parses the unquoted 2,0 as a list of two strings, "2" and "0", and
            // toString() on such a list yields an empty text. The field can show "2,0" only if the
            // parts are joined again with the comma.
            file.write("[Settings]\nUpperLimitFactor=2,0\n");
        }
        auto window = ShownWindow();
        QCOMPARE(Child<QLineEdit>(window.get(), "edtUpperLimitFactor")->text(), QStringLiteral("2,0"));
        window->close();
    }

    // The exports hold the figures of a calculation of the files now open, or refuse.

    void profileAndSpeciesSettingsComeBack() {
        {
            auto window = ShownWindow();
            auto* profile = Child<QComboBox>(window.get(), "cbxProfileFallback");
            QCOMPARE(profile->currentText(), QStringLiteral("None"));
            QVERIFY(Child<QPlainTextEdit>(window.get(), "memoSpeciesPine")->toPlainText().isEmpty());
            QVERIFY(Child<QPlainTextEdit>(window.get(), "memoSpeciesSpruce")->toPlainText().isEmpty());
            profile->setCurrentIndex(1);
            // The empty line in the middle is expected to vanish on storing, while the comma, the
            // semicolon, the inner blank and the non-ASCII letter have to survive.
            Child<QPlainTextEdit>(window.get(), "memoSpeciesPine")->setPlainText(QStringLiteral("FURU\n\nNO1_Furu, Ø;x"));
            Child<QPlainTextEdit>(window.get(), "memoSpeciesSpruce")->setPlainText(QStringLiteral(" gran "));
            window->close();
        }
        QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
        store.beginGroup(QStringLiteral("Settings"));
        // The choice is stored by its name, not by its index 1, so the stored word is part of the
        // format that later starts read.
        QCOMPARE(store.value(QStringLiteral("ProfileFallback")).toString(), QStringLiteral("First"));
        QCOMPARE(store.value(QStringLiteral("SpeciesPine")).toString(), QStringLiteral("FURU\nNO1_Furu, Ø;x"));

        auto window = ShownWindow();
        QCOMPARE(Child<QComboBox>(window.get(), "cbxProfileFallback")->currentText(), QStringLiteral("First"));
        // The second window must already have put the stored values into its workspace on
        // starting, before a file is opened. The reference belongs to the window and is valid only
        // while that lives.
        const TWorkspace& ws = window->Workspace();
        QVERIFY(ws.ProfileFallback == TProfileFallback::First);
        // One list entry per line, in UTF-8: C3 98 are the bytes of Ø. The extra parentheses keep
        // the macro from splitting its arguments at the comma inside the braces.
        QCOMPARE(ws.speciesLists.pine, (std::vector<std::string>{"FURU", "NO1_Furu, \xC3\x98;x"}));
        // Species lines aren't trimmed; the blanks around the name are part of the entry.
        QCOMPARE(ws.speciesLists.spruce, std::vector<std::string>{" gran "});
        QCOMPARE(Child<QPlainTextEdit>(window.get(), "memoSpeciesPine")->toPlainText(),
                 QStringLiteral("FURU\nNO1_Furu, Ø;x"));
    }

    // The account of each opened file stands under the log; "First" set in
    // the window takes effect at the next open.

    void settingFieldsMarkTextThatIsNoNumber() {
        {
            // The bad value is stored before the window exists, so it is the reading of settings,
            // not typing, that has to mark this field. The slash in the key names the group.
            QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
            store.setValue(QStringLiteral("Settings/MaxDBH"), QStringLiteral("9x9"));
        }
        auto window = ShownWindow();
        // A null QString means "type nothing" and leaves the field with the text read from the
        // store. "25O" ends in the letter O, not a zero.
        const std::vector<std::tuple<const char*, QString, const char*>> cases = {
            {"lbledtMaxDBH", QString(), "'9x9' is not a valid integer value"},
            {"lbledtStartH", QStringLiteral("25O"), "'25O' is not a valid integer value"},
            {"edtUpperLimitFactor", QStringLiteral("abc"), "'abc' is not a valid floating point value"}};
        for (const auto& [name, typed, error] : cases) {
            auto* field = Child<QLineEdit>(window.get(), name);
            if (!typed.isNull()) field->setText(typed);
            QVERIFY2(!field->styleSheet().isEmpty(), name);
            QVERIFY2(field->toolTip().contains(QLatin1String(error)), qPrintable(field->toolTip()));
            // The error joins the usual tooltip instead of replacing it, so the default can still
            // be read while the field is marked.
            QVERIFY(field->toolTip().contains(QLatin1String("Default ")));
        }
        // Correcting the text must clear both the mark and the error at once, without a
        // calculation or a new window.
        auto* startH = Child<QLineEdit>(window.get(), "lbledtStartH");
        startH->setText(QStringLiteral("250"));
        QVERIFY(startH->styleSheet().isEmpty());
        QVERIFY(!startH->toolTip().contains(QLatin1String("not a valid")));
        // A decimal comma is a number the calculation reads.
        Child<QLineEdit>(window.get(), "edtUpperLimitFactor")->setText(QStringLiteral("1,40"));
        QVERIFY(Child<QLineEdit>(window.get(), "edtUpperLimitFactor")->styleSheet().isEmpty());
    }

    // A Max DBH that is no whole number is marked and refused by the
    // calculation, naming the field, as the start height is; the results
    // shown stay those of the last calculation that ran.

    void maxDbhThatIsNoWholeNumberIsRefused() {
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        auto* count = Child<TStringGridView>(window.get(), "sgAntStam");
        // The count from a valid run is kept as the reference; it must not be empty, or the
        // comparisons below would prove nothing.
        const QString stems = count->CellText(1, 1);
        QVERIFY(!stems.isEmpty());
        auto* field = Child<QLineEdit>(window.get(), "lbledtMaxDBH");
        // Near misses that a lenient parser might take: an exponent, a fraction and a trailing
        // blank, beside plain letters.
        for (const char* text : {"abc", "1e9", "999.5", "999 "}) {
            field->setText(QLatin1String(text));
            QVERIFY2(!field->styleSheet().isEmpty(), text);
            // A new answerer for each text, made before the click since a modal box would hold up
            // the click until closed. Its list starts empty, so the size of 1 counts this click's
            // box alone, and checking it first makes index 0 valid.
            TBoxAnswerer boxes;
            QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCalculate"), Qt::LeftButton);
            QCOMPARE(boxes.texts.size(), 1);
            QCOMPARE(int(boxes.icons[0]), int(QMessageBox::Critical));
            QCOMPARE(boxes.texts[0], QStringLiteral("'%1' is not a valid integer value (Max DBH (mm))").arg(QLatin1String(text)));
            QCOMPARE(count->CellText(1, 1), stems);
        }
        field->setText(QStringLiteral("999"));
        QVERIFY(field->styleSheet().isEmpty());
        window->RunCalculation();
        // 999 is also the default the first run used, so the same count must come out again.
        QCOMPARE(count->CellText(1, 1), stems);
    }

    // "Stem volume" / "DBH" on the machine page redraws at once once results are shown.

    // The settings folder and file are their owner's alone whichever window
    // writes them first, under a lax umask too, and are closed where an earlier
    // run left them open.
    void storeIsOwnerOnlyWhicheverWayWritten_data() {
        // The writer number picks the path taken in the test: 0 closes the main window, 1 opens a
        // file in it, 2 rejects the download window. leftOpen first lays down a folder and file
        // that others can read.
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("leftOpen");
        QTest::newRow("settings on close") << 0 << false;
        QTest::newRow("recent files on open") << 1 << false;
        QTest::newRow("download window on close") << 2 << false;
        QTest::newRow("recent files, left open before") << 1 << true;
    }

    void storeIsOwnerOnlyWhicheverWayWritten() {
        QFETCH(int, writer);
        QFETCH(bool, leftOpen);
        namespace fs = std::filesystem;
        // Rebuilds the path QSettings uses on Unix: the organisation is the folder, the
        // application the .conf file. XDG_CONFIG_HOME has to be set, since with an empty value the
        // path would be relative to the working directory, and the folder is deleted next.
        const fs::path folder = fs::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "Kelvra";
        const fs::path file = folder / "Lumvik.conf";
        fs::remove_all(folder);
        if (leftOpen) {
            fs::create_directories(folder);
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before its permissions are widened.
            std::ofstream(file) << "[Settings]\nStartH=250\n";
            fs::permissions(folder, fs::perms(0755));
            fs::permissions(file, fs::perms(0644));
        }
        // Under 022 a new folder would by default get 0755 and a new file 0644, so the owner-only
        // result can't come from the umask. The old mask is kept because the setting holds for the
        // whole process.
        const mode_t mask = umask(022);
        if (writer == 2) {
            TForm1 form;
            form.reject();
        } else {
            auto window = ShownWindow();
            if (writer == 1) Open(*window, {RealPath(kRealWithDiameters)});
            if (writer == 0) window->close();
        }
        // Restored before the comparisons, since a failing one returns from the test and would
        // leave the mask changed for the tests that follow.
        umask(mask);
        // Masking with perms::all leaves the nine access bits, so set-id and sticky bits don't
        // count. The folder must be 0700 and the file 0600.
        QCOMPARE(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        QCOMPARE(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // In the row with a file left open before, the file exists anyway; a stored recent file
        // shows that the window did write to it.
        if (writer == 1) {
            const QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
            QVERIFY(!store.value(QStringLiteral("Window/RecentFiles")).toStringList().isEmpty());
        }
    }

    void numbersFollowTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden) << QChar(',');
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QChar('.');
    }

    void numbersFollowTheLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QChar, separator);
        // Set before the window is built, because QLocale objects made earlier keep the locale
        // they had.
        QLocale::setDefault(locale);
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        const QString volume = Child<TStringGridView>(window.get(), "sgData")->CellText(7, 1);  // m3sub
        // One digit, the separator and four decimals make six characters, in the manner of
        // "0,1234"; the size is checked before index 1 is read.
        QCOMPARE(volume.size(), 6);
        QCOMPARE(volume[1], separator);

        // Both copies write every number, negative ones included, with that sign alone.
        const QChar other = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        ShowPage(*window, "TabSheet12");
        for (const char* button : {"bttnCopyRawData", "bttnCopyRawTrianlge"}) {
            QTest::mouseClick(Child<QPushButton>(window.get(), button), Qt::LeftButton);
            const QString copy = QGuiApplication::clipboard()->text();
            int negatives = 0, withSign = 0;
            for (const QString& line : copy.split(QStringLiteral("\r\n")))
                for (const QString& cell : line.split(QLatin1Char('\t'))) {
                    // Keeps cells that start with a digit or with a minus followed by something:
                    // "-1,25" is examined, while a lone "-", names and empty cells are skipped.
                    if (cell.isEmpty() || !(cell[0].isDigit() || (cell.size() > 1 && cell[0] == QLatin1Char('-'))))
                        continue;
                    // The other sign is refused anywhere in the cell, so in English a comma
                    // grouping thousands, as in "1,234.5", fails too.
                    QVERIFY2(!cell.contains(other), qPrintable(QLatin1String(button) + QLatin1Char(' ') + cell));
                    // The bool adds 0 or 1. Negative whole numbers such as "-3" aren't counted,
                    // since they show nothing about the decimal sign.
                    negatives += cell[0] == QLatin1Char('-') && cell.contains(separator);
                    withSign += cell.contains(separator);
                }
            // Without these counts a copy that is empty or holds whole numbers only would pass.
            // Negative decimals are demanded of the triangle copy alone.
            QVERIFY2(withSign > 0, button);
            if (QLatin1String(button) == QLatin1String("bttnCopyRawTrianlge")) QVERIFY(negatives > 0);
        }
    }
};

WINDOW_TEST_MAIN(TestWindowSettings)

#include "test_window_settings.moc"
