// The interface language: the program's own texts by default, English from
// the translation compiled into the program when chosen; the choice is stored
// with the settings, and the report follows it.

#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "WindowTest.h"
#include "app/ChartView.h"
#include "app/Language.h"
#include "app/LogView.h"
#include "app/MainWindow.h"
#include "app/StringGridView.h"

namespace {

// The samples opened and calculated, in whichever language is installed.
std::unique_ptr<TfrmMainFormTrevald> CalculatedWindow() {
    // Whatever language is installed must be so before the call: nothing here switches it, so
    // building, opening and calculating all happen under one language.
    auto window = std::make_unique<TfrmMainFormTrevald>();
    window->UserInterface().SetUnattended(true);
    window->show();
    // A helper that returns a value cannot use QVERIFY, which leaves the function with a bare
    // return; an exception stops the test instead.
    if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("window not shown");
    window->OpenFiles(SamplePaths());
    window->RunCalculation();
    return window;
}

// Finds the tab by the page's object name, so the order of the tabs does not matter. For a page
// that is not in the tab widget, indexOf gives -1 and the text comes back empty.
QString TabText(TfrmMainFormTrevald& window, const char* page) {
    auto* pages = Child<QTabWidget>(&window, "PageControl1");
    return pages->tabText(pages->indexOf(Child<QWidget>(&window, page)));
}

// What a reader sees of the window: a page caption, a grid heading and row
// label, a chart's title, axis and legend, a control and a log line.
struct TShownTexts {
    QString logCaption, stemsHeading, pineRow, chartTitle, chartAxis, scatterLegend, checkBox, groupLabel, logLine;
};

// Reads the texts from the widgets and their models, not from the workspace, so that a translation
// made on the way to the screen is part of what is compared. The window must already be
// calculated, for the log line is looked for among the results.
TShownTexts ShownTexts(TfrmMainFormTrevald& window) {
    TShownTexts t;
    t.logCaption = TabText(window, "TabSheet6");
    QAbstractItemModel* stems = Child<TStringGridView>(&window, "sgAntStam")->model();
    t.stemsHeading = stems->headerData(1, Qt::Horizontal).toString();
    // The heading is the model's horizontal header, so model row 0 is the first row below it. In
    // the workspace's own grid the heading is a cell: Cell(1, 0) there is section 1 of the header
    // here.
    t.pineRow = stems->index(0, 0).data().toString();
    auto* chart2 = Child<TChartView>(&window, "Chart2");
    t.chartTitle = chart2->TitleText();
    t.chartAxis = chart2->BottomAxisTitle();
    // constFirst needs a series to be there: on an empty list it has nothing to return, so Chart1
    // must hold at least one.
    t.scatterLegend = Child<TChartView>(&window, "Chart1")->chart()->series().constFirst()->name();
    t.checkBox = Child<QCheckBox>(&window, "CheckBox1")->text();
    t.groupLabel = Child<QLabel>(&window, "lblGrpCategory")->text();
    t.logLine = Child<TLogView>(&window, "Memo1")->toPlainText();
    return t;
}

// The last argument "-" makes pdftotext write to standard output, which QProcess collects while
// waiting. waitForFinished is also false when the program could not be started, so a machine
// without the tool ends in the same exception.
QString PdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000)) throw std::runtime_error("pdftotext did not finish");
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace

// The installed language belongs to the whole process and the stored one outlives it, so both are
// put back around the tests: init clears the settings and installs the default, and cleanup
// installs it again even after a test that failed halfway.
class TestWindowLanguage : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Removing a group's name removes all keys below it, so no choice stored by an earlier
        // test or run is left for StoredLanguage to find.
        QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).remove(QStringLiteral("Settings"));
        QVERIFY(InstallLanguage(QStringLiteral("Default")));
    }

    void cleanup() { InstallLanguage(QStringLiteral("Default")); }

    void defaultShowsTheProgramsOwnTexts() {
        QCOMPARE(StoredLanguage(), QStringLiteral("Default"));
        auto window = CalculatedWindow();
        const TShownTexts t = ShownTexts(*window);
        QCOMPARE(t.logCaption, QStringLiteral("Logg"));
        QCOMPARE(t.stemsHeading, QStringLiteral("Antal stam"));
        QCOMPARE(t.pineRow, QStringLiteral("Tall"));
        QCOMPARE(t.chartTitle, QStringLiteral("Predikterad stdavv diameter"));
        QCOMPARE(t.chartAxis, QStringLiteral("DBH-klass"));
        QCOMPARE(t.scatterLegend, QString::fromUtf8("Tall/Mänty/SPF"));
        QCOMPARE(t.checkBox, QStringLiteral("Visa antal stammar"));
        QCOMPARE(t.groupLabel, QString::fromUtf8("Harvester/Skördare:"));
        QVERIFY2(t.logLine.contains(QStringLiteral("Antal stam: ")), qPrintable(t.logLine));
        QCOMPARE(Child<QComboBox>(window.get(), "cbxLanguage")->currentText(), QStringLiteral("Default"));
    }

    void englishTranslatesTheWindow() {
        // Installed directly, without touching the stored choice; that the choice is kept is
        // tested apart, in theChoiceIsStoredWithTheSettings.
        QVERIFY(InstallLanguage(QStringLiteral("English")));
        auto window = CalculatedWindow();
        const TShownTexts t = ShownTexts(*window);
        QCOMPARE(t.logCaption, QStringLiteral("Log"));
        QCOMPARE(t.stemsHeading, QStringLiteral("Stems"));
        QCOMPARE(t.pineRow, QStringLiteral("Pine"));
        QCOMPARE(t.chartTitle, QStringLiteral("Predicted stdev diameter"));
        QCOMPARE(t.chartAxis, QStringLiteral("DBH class"));
        QCOMPARE(t.scatterLegend, QStringLiteral("Pine"));
        QCOMPARE(t.checkBox, QStringLiteral("Show stem counts"));
        QCOMPARE(t.groupLabel, QStringLiteral("Harvesters:"));
        // Both halves count: the English words must be there and the untranslated ones gone, so a
        // log translated in part fails.
        QVERIFY2(t.logLine.contains(QStringLiteral("Stems: ")) && !t.logLine.contains(QStringLiteral("Antal stam")),
                 qPrintable(t.logLine));
        // The workspace keeps the program's own texts: exports of the command line read them.
        QCOMPARE(window->Workspace().sgAntStam.Cell(1, 0), std::string("Antal stam"));

        // Back to the program's own texts, as at the next start without the choice.
        QVERIFY(InstallLanguage(QStringLiteral("Default")));
        // The texts are checked on a window built after the switch; the first one is still open
        // but is not read again.
        auto again = CalculatedWindow();
        QCOMPARE(ShownTexts(*again).stemsHeading, QStringLiteral("Antal stam"));
    }

    void theChoiceIsStoredWithTheSettings() {
        {
            auto window = std::make_unique<TfrmMainFormTrevald>();
            auto* language = Child<QComboBox>(window.get(), "cbxLanguage");
            QCOMPARE(language->count(), 2);
            QVERIFY2(language->toolTip().contains(QStringLiteral("starts again")), qPrintable(language->toolTip()));
            language->setCurrentText(QStringLiteral("English"));
            // The window is closed here and destroyed at the end of the block, both before the
            // stored choice is read, so the test holds whichever of the two writes it.
            window->close();
        }
        QCOMPARE(StoredLanguage(), QStringLiteral("English"));
        TfrmMainFormTrevald restored;
        QCOMPARE(Child<QComboBox>(&restored, "cbxLanguage")->currentText(), QStringLiteral("English"));
        QCOMPARE(LanguageOfWord(QStringLiteral("en")), QStringLiteral("English"));
        QCOMPARE(LanguageOfWord(QStringLiteral("EN")), QStringLiteral("English"));
        QCOMPARE(LanguageOfWord(QStringLiteral("default")), QStringLiteral("Default"));
        // Words are matched without regard to case, and one that names no language gives an empty
        // string. The program's own texts are asked for as "default", so "sv" is unknown.
        QVERIFY(LanguageOfWord(QStringLiteral("sv")).isEmpty());
    }

    void theReportIsInOneLanguage() {
        QTemporaryDir dir;
        const QString english = dir.filePath(QStringLiteral("en.pdf")), own = dir.filePath(QStringLiteral("own.pdf"));
        QVERIFY(InstallLanguage(QStringLiteral("English")));
        {
            auto window = CalculatedWindow();
            QCOMPARE(window->ExportReport(english), QString());
        }
        // The first window is gone by now, so no window lives through the change of language and
        // each report comes from one made under its own.
        QVERIFY(InstallLanguage(QStringLiteral("Default")));
        {
            auto window = CalculatedWindow();
            QCOMPARE(window->ExportReport(own), QString());
        }
        const QString ownText = PdfText(own), text = PdfText(english);
        const QStringList swedish = {QStringLiteral("Predikterad"), QStringLiteral("DBH-klass"),
                                     QStringLiteral("Antal stam"), QStringLiteral("stamhack"), QStringLiteral("Medel")};
        for (const QString& word : swedish) {
            QVERIFY2(ownText.contains(word), qPrintable(word));  // the words are there to translate
            QVERIFY2(!text.contains(word), qPrintable(word));
        }
        // The loop above would also pass on an empty English report; these phrases show that its
        // text was really extracted and translated.
        for (const char* word : {"Predicted stdev diameter", "DBH class, cm", "Deviation from the reference level"})
            QVERIFY2(text.contains(QLatin1String(word)), word);
    }
};

WINDOW_TEST_MAIN(TestWindowLanguage)

#include "test_window_language.moc"
