// The main window driven through its named controls, offscreen: opening,
// calculating, what the pages show, Reset, the grouping lock, settings,
// clipboard, sorting and the triangle browser.

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QValueAxis>
#include <QApplication>
#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QFile>
#include <QSettings>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QXYSeries>
#include <QtTest>

#include "TestSupport.h"
#include "Version.h"
#include "analysis/OutputCatalogue.h"
#include "app/ChartView.h"
#include "app/HelpMenu.h"
#include "app/MainWindow.h"
#include "app/StringGridView.h"
#include "app/UpDownControl.h"
#include "app/WindowRules.h"
#include "grid/GridOperations.h"
#include "hpr/DatesAndRounding.h"

namespace {

// The tests choose these files by how they open: the first loads and calculates and serves most
// tests, the second is refused with a warning because its stems have no diameter vectors, and the
// third is the last in the opens of several files.
const char* const kRealWithDiameters = "HPR_V0302_TimberMaticH_020513_20240117.hpr";
const char* const kRealWithoutDiameters = "HPR_V0306_TimberMaticH_021015_20241119.hpr";
const char* const kRealOtherMachine = "HPR_V0303_MaxiXplorer_0324_20220424.hpr";

QString RealPath(const char* name) { return QString::fromStdString(testsupport::RealFile(name)); }

// Sorted by name so that the files open in the same order on each machine, which keeps the order
// of the groups stable. A missing folder gives an empty list, and the test that uses it then
// skips.
QStringList SamplePaths() {
    QDir dir(QStringLiteral(HPR_SAMPLES_DIR));
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.hpr")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// Looks through all descendants for an object of this name and type. It throws instead of
// returning null, so callers can use the result directly, and a renamed control shows up by its
// name in the error.
template <typename T>
T* Child(QObject* window, const char* name) {
    auto* child = window->findChild<T*>(QLatin1String(name));
    if (!child) throw std::runtime_error(std::string("no control named ") + name);
    return child;
}

// A button's caption as shown, without its mnemonic's marker.
QString ShownText(const QAbstractButton* button) { return QString(button->text()).remove(QLatin1Char('&')); }

// Finds the button by its visible text, not by object name, so a changed caption makes the tests
// throw here. The search stays inside RadioGroup1, away from the other radio buttons of the
// window.
QAbstractButton* RadioItem(QObject* window, const char* text) {
    for (auto* radio : Child<QGroupBox>(window, "RadioGroup1")->findChildren<QRadioButton*>())
        if (radio->text() == QLatin1String(text)) return radio;
    throw std::runtime_error(std::string("no grouping item ") + text);
}

// Answers every message box that opens while it lives, keeping what it said.
class TBoxAnswerer : public QObject {
public:
    // Polls from the event loop. A modal box runs a nested loop that still delivers timer events,
    // so the lambda can close it while the code that opened it waits. The object must exist before
    // the action that may open a box. Once accepted, a box is no longer the active modal widget,
    // so each is noted once.
    TBoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                icons << box->icon();
                box->accept();
            }
        });
        timer_.start(10);
    }
    // Runs parallel to `icons`: entry i of both lists belongs to the same box, in the order in
    // which the boxes were answered.
    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    QTimer timer_;
};

// Answers message boxes with the Enter key, as a user at the keyboard would:
// the first box after `firstDelayMs`, later ones after a moment. The key goes
// through the window system, so a box that another modal window blocks does
// not get it; such a box counts as hung and is closed after two seconds.
class TKeyAnswerer : public QObject {
public:
    TKeyAnswerer(TfrmMainFormTrevald& window, int firstDelayMs) : window_(window), delayMs_(firstDelayMs) {
        connect(&timer_, &QTimer::timeout, this, &TKeyAnswerer::Poll);
        timer_.start(20);
    }
    QStringList texts;
    // Set when a box was still open two seconds after its key was sent, which means that the key
    // did not reach it.
    bool hung = false;
    bool progressInFront = false;  // the progress dialog was up while a box was
    // Runs once for each box, just before its key is sent, while box and progress dialog are still
    // up. The cancel test presses Cancel from here.
    std::function<void()> beforeAnswer;

private:
    // Goes through the stages of one box on successive ticks: find it, note it when it is new,
    // wait for the delay, send the key once, and give up if it is still there two seconds later.
    // Recording stays apart from answering, so texts holds boxes that hung as well.
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // The active modal widget can be another dialog lying over the box, and that is the
            // case to be caught. The visible top-level windows are searched for a message box
            // then.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        }
        if (!box) return;
        // Checked on each tick while a box is up, not just when it appears, so a progress dialog
        // that shows up late during a long wait is noticed too.
        if (QDialog* progress = window_.UserInterface().ProgressDialog(); progress && progress->isVisible())
            progressInFront = true;
        // box_ is a QPointer and turns null when its box is deleted. A later box that happens to
        // get the same address is therefore still taken as new, with its own clock and key.
        if (box != box_) {
            box_ = box;
            shown_.start();
            pressed_ = false;
            texts << box->text();
        }
        // The first box waits for the delay given to the constructor. Sending its key sets the
        // delay to 100 ms, so with 4500 the first box stands for four and a half seconds and later
        // ones for a tenth of a second.
        if (!pressed_ && shown_.elapsed() >= delayMs_) {
            if (beforeAnswer) beforeAnswer();
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            pressed_ = true;
            pressedAt_.start();
            delayMs_ = 100;
        } else if (pressed_ && pressedAt_.elapsed() > 2000) {
            hung = true;
            // The other dialogs are hidden first because they may be what blocks the box.
            // Accepting it then lets the waiting open finish, so the test can report `hung`
            // instead of standing still.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d != box) d->hide();
            box->accept();
        }
    }

    TfrmMainFormTrevald& window_;
    int delayMs_;
    QTimer timer_;
    QPointer<QMessageBox> box_;
    // shown_ runs from the first sight of the current box and pressedAt_ from the key sent to it;
    // the second has a meaning only while pressed_ is true.
    QElapsedTimer shown_, pressedAt_;
    bool pressed_ = false;
};

// A click on a grouping item's indicator, where a user would click.
void ClickItem(QAbstractButton* radio) {
    // Six pixels in from the left edge and halfway down. A disabled button ignores the click,
    // which the test of the locked grouping relies on.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

// Waits until the window is really on screen, since clicks, key presses and sizes depend on a
// finished layout. The caller owns the window, and letting it go out of scope destroys it before
// the next one reads the settings.
std::unique_ptr<TfrmMainFormTrevald> ShownWindow() {
    auto window = std::make_unique<TfrmMainFormTrevald>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("window not shown");
    return window;
}

// "Open hpr-files.." with `paths` chosen in the dialog.
void Open(TfrmMainFormTrevald& window, const QStringList& paths) {
    // Replaces the file dialog, so nothing has to be answered by hand. The list is captured by
    // value because the window keeps the function after this call has returned.
    window.SetFileChooser([paths] { return std::optional<QStringList>(paths); });
    // Goes through the real button, so a disabled one opens nothing. The open runs inside the
    // click: tests read the loaded data as soon as Open() returns, and an answerer for its boxes
    // must already exist.
    QTest::mouseClick(Child<QPushButton>(&window, "bttnOpen"), Qt::LeftButton);
}

// The events are processed so that the new page gets its layout before a test clicks on it or
// measures it.
void ShowPage(TfrmMainFormTrevald& window, const char* page) {
    auto* pages = Child<QTabWidget>(&window, "PageControl1");
    pages->setCurrentWidget(Child<QWidget>(&window, page));
    QApplication::processEvents();
}

// The column is scrolled into view first, since a position outside the viewport would miss it. The
// click lands in the middle of the section, away from the edges that resize columns: a section at
// 100 that is 60 wide is clicked at 130.
void ClickHeader(TfrmMainFormTrevald& window, const char* grid, int col) {
    TStringGridView* view = Child<TStringGridView>(&window, grid);
    view->scrollTo(view->model()->index(0, col));
    QHeaderView* header = view->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// CellText() counts the header as row 0 while the model leaves it out, so a model of three rows is
// read from row 1 to row 3.
QStringList Column(const TStringGridView* view, int col) {
    QStringList cells;
    for (int row = 1; row < view->model()->rowCount() + 1; ++row) cells << view->CellText(col, row);
    return cells;
}

// Every cell the view shows is the workspace grid's cell.
void CheckGridShowsWorkspace(const TStringGridView* view, const TStringGrid& grid) {
    // A failing check here returns from this helper and not from the test. A caller that goes on
    // to other checks has to ask QTest::currentTestFailed().
    QCOMPARE(view->model()->columnCount(), grid.ColCount());
    // The workspace grid holds its header as a row of its own and the view's model does not, hence
    // one row less.
    QCOMPARE(view->model()->rowCount(), grid.RowCount() - 1);
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            if (view->CellText(col, row) != QString::fromStdString(grid.Cell(col, row)))
                QFAIL(qPrintable(QStringLiteral("%1 cell (%2, %3)").arg(view->objectName()).arg(col).arg(row)));
}

// Every chart shows the workspace's titles, and every series its points at
// their x positions with their labels, gaps kept.
void CheckChartsShowWorkspace(TfrmMainFormTrevald& window) {
    TWorkspace& ws = window.Workspace();
    for (const TChartDecl& chartDecl : Outputs().charts) {
        const std::string& chartName = chartDecl.name;
        auto* chart = Child<TChartView>(&window, chartName.c_str());
        const TChartTitles& titles = ws.charts[chartName];
        QString title = QString::fromStdString(titles.Title);
        // A subtitle goes on a second line under the title; an empty one must not leave a blank
        // line behind.
        if (!titles.SubTitle.empty()) title += QLatin1Char('\n') + QString::fromStdString(titles.SubTitle);
        QCOMPARE(chart->TitleText(), title);
        QCOMPARE(chart->BottomAxisTitle(), QString::fromStdString(titles.BottomAxisTitle));

        if (chart->Bars()) {
            const QStringList categories = chart->Categories();
            // value(0) gives null when the chart has no horizontal axis, which the next check
            // catches, where an index into the empty list would not.
            auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).value(0));
            QVERIFY(axis);
            QCOMPARE(axis->count(), categories.size());  // no category lost as a duplicate
            // Collects the x range over all sets of the chart, because they share one axis. With
            // no points at all the values stay at plus and minus infinity, so minX is larger than
            // maxX and the count at the end is left out.
            double minX = INFINITY, maxX = -INFINITY;
            for (QBarSet* set : chart->Bars()->barSets()) {
                const TChartSeries& s = ws.series.at(set->objectName().toStdString());
                QCOMPARE(set->label(), QString::fromStdString(s.ShownTitle()));
                QCOMPARE(set->count(), categories.size());
                for (const TSeriesPoint& p : s.Points()) {
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    // Finds the bar by its label rather than by its x, so this also shows that a
                    // value stands under its own label. -1 means that the label got lost.
                    const qsizetype at = categories.indexOf(QString::fromStdString(p.label));
                    QVERIFY2(at >= 0, qPrintable(set->objectName() + QStringLiteral(" label ") +
                                                 QString::fromStdString(p.label)));
                    QCOMPARE(set->at(at), p.y);
                }
            }
            // One category for each whole step of x, gaps included: points at 0, 1 and 3 need 3 -
            // 0 + 1 = 4 categories.
            if (minX <= maxX) QCOMPARE(categories.size(), qsizetype(maxX - minX + 1));
        } else {
            for (QAbstractSeries* series : chart->chart()->series()) {
                auto* xy = qobject_cast<QXYSeries*>(series);
                QVERIFY(xy);
                const TChartSeries& s = ws.series.at(xy->objectName().toStdString());
                QCOMPARE(xy->name(), QString::fromStdString(s.ShownTitle()));
                // The count is compared before the points, so the loop below cannot reach past the
                // end of the shown series.
                QCOMPARE(xy->count(), qsizetype(s.Points().size()));
                for (size_t i = 0; i < s.Points().size(); ++i)
                    QCOMPARE(xy->at(qsizetype(i)), QPointF(s.Points()[i].x, s.Points()[i].y));
            }
        }
    }
}

// Bar charts are judged by their categories, because a bar set may hold zeros without having a
// point. The other charts are judged by their number of points; a bar series fails the cast and is
// passed over.
bool AllSeriesEmpty(TfrmMainFormTrevald& window) {
    for (const TChartDecl& chartDecl : Outputs().charts) {
        const std::string& chartName = chartDecl.name;
        auto* chart = Child<TChartView>(&window, chartName.c_str());
        if (chart->Bars() && !chart->Categories().isEmpty()) return false;
        for (QAbstractSeries* series : chart->chart()->series())
            if (auto* xy = qobject_cast<QXYSeries*>(series); xy && xy->count() > 0) return false;
    }
    return true;
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test. Besides the stored values it resets what tests change for the whole
    // process: numbersFollowTheLocale sets the default locale, and the copy tests fill the
    // clipboard.
    void init() {
        // Every test starts as a first start: no stored settings, default locale.
        QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).remove(QStringLiteral("Settings"));
        QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).remove(QStringLiteral("Window"));
        QLocale::setDefault(QLocale::c());
        QGuiApplication::clipboard()->clear();
    }

    void startsWithLayoutAndDefaults() {
        auto window = ShownWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("hprTrevald v" HPRTREVALD_VERSION));

        // The position in this table is the tab's index, so the order is part of the check. The
        // page of the control measurements has its place in the order but starts hidden.
        const std::vector<std::pair<const char*, const char*>> pages = {
            {"TabSheet1", "Scatter diagram"},
            {"TabSheet9", "Acceptable diameter measuring per DBH-class"},
            {"TabSheet10", "Acceptable diameter measuring per week"},
            {"TabSheet3", "Diagram per species"},
            {"TabSheet4", "Diagram per machine"},
            {"TabSheet5", "Trend line per machine"},
            {"TabSheet7", "Diagram deviation per species"},
            {"TabSheet8", "Diagram deviation per machine"},
            {"TabSheetHqc", "Control measurements"},
            {"TabSheet11", "Settings"},
            {"TabSheet6", "Logg"},
            {"TabSheet2", "Raw data"},
            {"TabSheet12", "Raw data per Triangle"}};
        auto* pageControl = Child<QTabWidget>(window.get(), "PageControl1");
        QCOMPARE(pageControl->count(), int(pages.size()));
        for (int i = 0; i < pageControl->count(); ++i) {
            QCOMPARE(pageControl->widget(i)->objectName(), QLatin1String(pages[size_t(i)].first));
            QCOMPARE(pageControl->tabText(i), QString::fromUtf8(pages[size_t(i)].second));
            // The control measurements' page shows only while hqc files are open.
            QCOMPARE(pageControl->isTabVisible(i), pages[size_t(i)].first != std::string("TabSheetHqc"));
        }
        QCOMPARE(pageControl->currentIndex(), 0);

        // With nothing opened there is nothing to reset or calculate, so these two buttons start
        // disabled and the others are ready.
        const std::vector<std::tuple<const char*, const char*, bool>> buttons = {
            {"bttnOpen", "Open hpr-files..", true},
            {"bttnReset", "Reset", false},
            {"bttnCalculate", "Run calculation", false},
            {"Button1", "Download from Verdalo ftp...", true},
            {"bttnCopyRawData", "Copy raw data", true},
            {"bttnCopyRawTrianlge", "Copy raw data per triangle", true}};
        for (const auto& [name, caption, enabled] : buttons) {
            auto* button = Child<QPushButton>(window.get(), name);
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
            {"edtHqcLengthHigh", "2", "at \"Run calculation\""}};
        for (const auto& [name, text, when] : edits) {
            auto* edit = Child<QLineEdit>(window.get(), name);
            QCOMPARE(edit->text(), QLatin1String(text));
            QVERIFY(edit->toolTip().contains(QStringLiteral("Default ") + QLatin1String(text)));
            QVERIFY(edit->toolTip().contains(QStringLiteral("Takes effect ") + QString::fromUtf8(when)));
        }

        QCOMPARE(Child<QGroupBox>(window.get(), "RadioGroup1")->title(), QStringLiteral("Group per machine or week"));
        QVERIFY(RadioItem(window.get(), "Harvester")->isChecked());
        QCOMPARE(Child<QLabel>(window.get(), "lblGrpCategory")->text(), QStringLiteral("Harvester/Skördare:"));
        // Two lists hold the same groups: this one is shown to the user, the other stays hidden
        // and follows its check marks, as groupListClickMirrorsChecksAndRecalculates shows.
        QVERIFY(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->isVisible());
        QVERIFY(!Child<QListWidget>(window.get(), "CheckListBoxMachine")->isVisible());
        auto* species = Child<QListWidget>(window.get(), "chkbxSpecies");
        QCOMPARE(species->count(), 3);
        QCOMPARE(species->item(2)->text(), QStringLiteral("Övr/Muu/Other"));
        QCOMPARE(Child<QDateTimeEdit>(window.get(), "DatePickStart")->text(), QStringLiteral("2010/10/05"));
        QCOMPARE(Child<QDateTimeEdit>(window.get(), "DatePickEnd")->date(), QDate::currentDate());

        auto* counts = Child<TStringGridView>(window.get(), "sgAntStam");
        QCOMPARE(counts->CellText(1, 0), QStringLiteral("Antal stam"));
        QCOMPARE(counts->CellText(0, 3), QStringLiteral("Övr"));
        QCOMPARE(Child<QPlainTextEdit>(window.get(), "Memo2")->toPlainText(), QStringLiteral("Regression lines"));
        QCOMPARE(Child<TUpDownControl>(window.get(), "UpDown1")->Max(), 100);

        // Closing the first start stores every value, as texts.
        window->close();
        QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
        store.beginGroup(QStringLiteral("Settings"));
        for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{
                 {"StartH", "250"}, {"MinDia", "120"}, {"MaxDBH", "999"}, {"UpperLimitFactor", "1.40"},
                 {"UpperLimitIntercept", "0.3"}, {"HqcDiameterLimit", "4"}, {"HqcLengthLow", "-1"},
                 {"HqcLengthHigh", "2"}}) {
            const QVariant stored = store.value(QLatin1String(key));
            // The type matters, not just the value: stored as a number, "1.40" would come back as
            // 1.4, while a text keeps what stood in the field.
            QCOMPARE(stored.typeId(), int(QMetaType::QString));
            QCOMPARE(stored.toString(), QLatin1String(text));
        }
    }

    // The rows hold texts that a settings file or a number conversion could change: QSettings
    // gives a meaning to commas, to a leading @ and to blanks at the ends, and "abc" is no number
    // at all.
    void settingsComeBackVerbatim_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not a number") << QStringLiteral("abc");
        QTest::newRow("decimal comma") << QStringLiteral("1,40");
        QTest::newRow("blanks around") << QStringLiteral("  7 ");
        QTest::newRow("empty") << QString();
        QTest::newRow("leading at sign") << QStringLiteral("@Variant(x)");
        QTest::newRow("non-ASCII") << QStringLiteral("Övr; 3=4");
    }

    void settingsComeBackVerbatim() {
        QFETCH(QString, text);
        const char* const names[] = {"lbledtStartH",        "lbledtMinDia",           "lbledtMaxDBH",
                                     "edtUpperLimitFactor", "edtUpperLimitIntercept", "edtHqcDiameterLimit",
                                     "edtHqcLengthLow",     "edtHqcLengthHigh"};
        {
            auto window = ShownWindow();
            int n = 0;
            // The running number gives each field a text of its own, "abc0" to "abc7", so two
            // fields stored under each other's keys would be noticed.
            for (const char* name : names) Child<QLineEdit>(window.get(), name)->setText(text + QString::number(n++));
            window->close();
        }
        auto window = ShownWindow();
        // Starts again from 0 and goes through the names in the same order, so each field is
        // compared with the text it was given above.
        int n = 0;
        for (const char* name : names) QCOMPARE(Child<QLineEdit>(window.get(), name)->text(), text + QString::number(n++));
    }

    // A value written by hand without quotes, "2,0", comes back as written.
    void settingWrittenByHandComesBackAsWritten() {
        const QString path = QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).fileName();
        // The folder may not exist yet when this test runs first or alone, and opening a file does
        // not create its folder.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Without quotes QSettings reads the comma as a separator and returns a list of "2"
            // and "0". The window has to put the two back together as "2,0" instead of taking an
            // empty or partial text.
            file.write("[Settings]\nUpperLimitFactor=2,0\n");
        }
        auto window = ShownWindow();
        QCOMPARE(Child<QLineEdit>(window.get(), "edtUpperLimitFactor")->text(), QStringLiteral("2,0"));
        window->close();
    }

    // The exports hold the figures of a calculation of the files now open, or refuse.
    void exportsWaitForACalculationOfTheFilesOpen() {
        TBoxAnswerer boxes;
        auto window = ShownWindow();
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnWorkbook"), Qt::LeftButton);
        // Waits for the answer while events run, so the check does not depend on the box being
        // answered before the click returns.
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(QStringLiteral("Run calculation")), qPrintable(boxes.texts[0]));
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        // An empty text means that the exports may go ahead; any other text is the reason why not.
        // A calculation clears the reason, and the Reset that follows brings one back.
        QVERIFY(window->Workspace().ExportRefusal().empty());
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QVERIFY(!window->Workspace().ExportRefusal().empty());
    }

    // The profile choice and the species lists: defaults at first start, and
    // what was set comes back, entry by entry (blank lines dropped).
    void profileAndSpeciesSettingsComeBack() {
        {
            auto window = ShownWindow();
            auto* profile = Child<QComboBox>(window.get(), "cbxProfileFallback");
            QCOMPARE(profile->currentText(), QStringLiteral("None"));
            QVERIFY(Child<QPlainTextEdit>(window.get(), "memoSpeciesPine")->toPlainText().isEmpty());
            QVERIFY(Child<QPlainTextEdit>(window.get(), "memoSpeciesSpruce")->toPlainText().isEmpty());
            profile->setCurrentIndex(1);
            // Entries are separated by line ends alone: the empty line disappears, while the
            // comma, the semicolon and the blank stay inside the second entry.
            Child<QPlainTextEdit>(window.get(), "memoSpeciesPine")->setPlainText(QStringLiteral("FURU\n\nNO1_Furu, Ø;x"));
            // The blanks around the word are part of the entry and must not be trimmed, as the
            // check of the spruce list shows.
            Child<QPlainTextEdit>(window.get(), "memoSpeciesSpruce")->setPlainText(QStringLiteral(" gran "));
            window->close();
        }
        QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
        store.beginGroup(QStringLiteral("Settings"));
        QCOMPARE(store.value(QStringLiteral("ProfileFallback")).toString(), QStringLiteral("First"));
        QCOMPARE(store.value(QStringLiteral("SpeciesPine")).toString(), QStringLiteral("FURU\nNO1_Furu, Ø;x"));

        auto window = ShownWindow();
        QCOMPARE(Child<QComboBox>(window.get(), "cbxProfileFallback")->currentText(), QStringLiteral("First"));
        const TWorkspace& ws = window->Workspace();
        QVERIFY(ws.ProfileFallback == TProfileFallback::First);
        // The bytes C3 98 are the letter Ø in UTF-8, the encoding in which the workspace keeps its
        // texts.
        QCOMPARE(ws.speciesLists.pine, (std::vector<std::string>{"FURU", "NO1_Furu, \xC3\x98;x"}));
        QCOMPARE(ws.speciesLists.spruce, std::vector<std::string>{" gran "});
        QCOMPARE(Child<QPlainTextEdit>(window.get(), "memoSpeciesPine")->toPlainText(),
                 QStringLiteral("FURU\nNO1_Furu, Ø;x"));
    }

    // The account of each opened file stands under the log; "First" set in
    // the window takes effect at the next open.
    void fileAccountBesideTheLog() {
        TBoxAnswerer boxes;
        auto window = ShownWindow();
        const QString firstOnly = RealPath("HPR_V0303_MaxiXplorer_0324_20220424.hpr");
        // Opened with the profile choice at "None". The second file's row then shows 5 in column 3
        // and a hint in column 7 of what another choice would analyse.
        Open(*window, {RealPath(kRealWithDiameters), firstOnly});
        auto* table = Child<QTableWidget>(window.get(), "sgFileAccount");
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QLatin1String(kRealWithDiameters));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("37"));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("5"));
        QVERIFY(table->item(1, 7)->text().contains(QStringLiteral("would analyse")));

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        Child<QComboBox>(window.get(), "cbxProfileFallback")->setCurrentIndex(1);
        Open(*window, {firstOnly});
        QCOMPARE(table->rowCount(), 1);
        // The same 5 that stood in column 3 of this file's row now stands in column 6, because
        // "First" was set before this open. The old rows are gone, so the file is in row 0.
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("5"));
        QVERIFY(Child<QPlainTextEdit>(window.get(), "Memo1")->toPlainText().contains(QStringLiteral("calibrated on averaged")));
        // Compares the whole list, so exactly one box came from the two opens and the Reset
        // between them.
        QCOMPARE(boxes.texts, QStringList({"12% of single tree processed stems without diameter vector"}));
    }

    void controlMeasurementsOpenBesideProductionFiles() {
        auto window = ShownWindow();
        auto* pageControl = Child<QTabWidget>(window.get(), "PageControl1");
        // The index is looked up by page and not written as a number, so it holds if pages are
        // added in front of it.
        const int hqcPage = pageControl->indexOf(Child<QWidget>(window.get(), "TabSheetHqc"));
        Open(*window, {RealPath(kRealWithDiameters), RealPath("HQC_V0201_Rottne_Forester_H70_20170505.hqc"),
                       RealPath("HQC_V0201_Vimek_ForesterH70.hqc")});
        QVERIFY(pageControl->isTabVisible(hqcPage));
        ShowPage(*window, "TabSheetHqc");
        auto* machines = Child<TStringGridView>(window.get(), "sgHqcMachines");
        // Row 0 is the header and rows 1 and 2 come before it, so the sum over both opened hqc
        // files stands in row 3.
        QCOMPARE(machines->CellText(0, 3), QStringLiteral("All"));
        QCOMPARE(machines->CellText(3, 3), QStringLiteral("166"));
        QCOMPARE(Child<TStringGridView>(window.get(), "sgHqcStems")->CellText(1, 11), QStringLiteral("11069"));
        auto* scatter = Child<TChartView>(window.get(), "ChartHqcSd");
        QCOMPARE(scatter->XYSeries(QStringLiteral("SeriesHqcSd"))->count(), 11);
        // A straight line needs no more than its two end points.
        QCOMPARE(scatter->XYSeries(QStringLiteral("SeriesHqcOneToOne"))->count(), 2);
        auto* share = Child<TChartView>(window.get(), "ChartHqcShare");
        QCOMPARE(share->Categories().size(), 3);
        // The production file's analysis is there as before.
        QVERIFY(Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        // One production file gives one machine; the two files of control measurements add none to
        // this list.
        QVERIFY(window->Workspace().CheckListBoxMachine.size() == 1);

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QCOMPARE(machines->CellText(0, 1), QString());
        QCOMPARE(scatter->XYSeries(QStringLiteral("SeriesHqcSd"))->count(), 0);
        QVERIFY(window->Workspace().hqcData.empty());
        QVERIFY(!pageControl->isTabVisible(hqcPage));
        // The page was the current one when Reset hid it, so the window has to move to another
        // page by itself.
        QVERIFY(pageControl->currentIndex() != hqcPage);
    }

    void openAndCalculateShowTheWorkspace() {
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});

        QVERIFY(Child<QPlainTextEdit>(window.get(), "Memo1")->toPlainText().contains(QLatin1String(kRealWithDiameters)));
        auto* groups = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        QCOMPARE(groups->count(), 1);
        QCOMPARE(groups->item(0)->checkState(), Qt::Checked);
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachine")->item(0)->text(),
                 QString::fromStdString(ws.CheckListBoxMachine[0].text));
        QVERIFY(Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        QVERIFY(Child<QPushButton>(window.get(), "bttnReset")->isEnabled());
        // Positions count from 0, so a file of 50 stems lets the browser go to 49.
        QCOMPARE(Child<TUpDownControl>(window.get(), "UpDown1")->Max(), int(ws.hprData.stem.size()) - 1);
        // The waiting cursor must be taken back when the open is done. One override too many would
        // leave it standing over the whole program.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The end date picker carries the time of day it was set to, not just the date.
        QVERIFY(std::abs(ws.DatePickEnd - NowDateTime()) < 1.0 / (24 * 60));

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCalculate"), Qt::LeftButton);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(ws.lastError.empty());
        // One row for each stem and one for the header.
        QCOMPARE(ws.sgData.RowCount(), int(ws.hprData.stem.size()) + 1);
        // At least one of the three series must have points; which of them do depends on the
        // species in the file.
        QVERIFY(!ws.series["Series1"].Points().empty() || !ws.series["Series2"].Points().empty() ||
                !ws.series["Series3"].Points().empty());
        QCOMPARE(Child<TChartView>(window.get(), "Chart8")->Categories().last(), QStringLiteral("Medel"));

        for (const auto& [name, grid] : std::vector<std::pair<const char*, const TStringGrid*>>{
                 {"sgData", &ws.sgData}, {"sgDataTriangle", &ws.sgDataTriangle}, {"sgAntStam", &ws.sgAntStam},
                 {"sgMeanStemVol", &ws.sgMeanStemVol}, {"sgNoOfStmsPerMachine", &ws.sgNoOfStmsPerMachine},
                 {"sgKeyFigure", &ws.sgKeyFigure}}) {
            CheckGridShowsWorkspace(Child<TStringGridView>(window.get(), name), *grid);
            // A check that fails inside the helper just leaves the helper. Stopping here keeps the
            // first wrong grid from being followed by a row of further errors.
            if (QTest::currentTestFailed()) return;
        }
        CheckChartsShowWorkspace(*window);
    }

    void layOutBarsKeepsPositionsGapsAndLabels() {
        const auto series = [](std::vector<TSeriesPoint> points) {
            TChartSeries s;
            s.SetPoints(std::move(points));
            return s;
        };
        // Weeks 10 and 12 at x 0 and 1, "Medel" at x 3 leaving x 2 empty.
        const TChartSeries acc = series({{0, 5, "10-"}, {1, 6, "12-"}, {3, 11, "Medel"}});
        const TChartSeries notAcc = series({{0, 1, "10-"}, {1, 2, "12-"}, {3, 3, "Medel"}});
        // The axis runs from x 0 to x 3 and so has four places. Nothing stands at x 2, so it gets
        // an empty label and the value 0 in both rows, and "Medel" keeps its distance from the
        // weeks.
        TBarLayout weeks = LayOutBars({&acc, &notAcc});
        QCOMPARE(weeks.categories, QStringList({"10-", "12-", "", "Medel"}));
        QCOMPARE(weeks.values[0], QList<qreal>({5, 6, 0, 11}));
        QCOMPARE(weeks.values[1], QList<qreal>({1, 2, 0, 3}));

        // Series with different classes share one axis from the smallest x to the largest.
        const TChartSeries tall = series({{6, 1.5, "12-"}, {8, 2.0, "16-"}});
        const TChartSeries gran = series({{7, 1.7, "14-"}});
        const TChartSeries none;
        // The smallest x is 6 and the largest 8, so there are three places and each label comes
        // from whichever series has a point there. The empty series still gets a row of zeros, so
        // that values[i] belongs to the i-th series passed in.
        TBarLayout classes = LayOutBars({&tall, &none, &gran});
        QCOMPARE(classes.categories, QStringList({"12-", "14-", "16-"}));
        QCOMPARE(classes.values[0], QList<qreal>({1.5, 0, 2.0}));
        QCOMPARE(classes.values[1], QList<qreal>({0, 0, 0}));
        QCOMPARE(classes.values[2], QList<qreal>({0, 1.7, 0}));

        // An empty class keeps its label: the series names every class it stands in.
        TChartSeries dbh = series({{3, 1, "12-"}, {5, 1, "20-"}, {8, 1, "Medel"}});
        // Names the classes from "8-" at x 2 to "28-" at x 7. The points run from 3 to 8, so "8-"
        // falls outside the axis, while "16-", "24-" and "28-" have no point and get their labels
        // from here.
        for (int d4 = 2; d4 <= 7; ++d4) dbh.AddCategory(d4, std::to_string(4 * d4) + "-");
        dbh.AddCategory(8, "Medel");
        QCOMPARE(LayOutBars({&dbh}).categories, QStringList({"12-", "16-", "20-", "24-", "28-", "Medel"}));
        // Without categories a gap stays blank.
        const TChartSeries gaps = series({{1, 1, "5-"}, {3, 1, "7-"}});
        QCOMPARE(LayOutBars({&gaps}).categories, QStringList({"5-", "", "7-"}));

        // Nothing to place: no categories; a non-number is no bar.
        QVERIFY(LayOutBars({&none}).categories.isEmpty());
        // Three odd points: the first has a place but no usable value, the second a value but no
        // place, the third an infinite value. The second is dropped with its label; the other two
        // keep theirs at x 2 and 3 with the value 0.
        const TChartSeries odd = series({{2, NAN, "a"}, {NAN, 4, "b"}, {3, INFINITY, "c"}});
        TBarLayout oddLayout = LayOutBars({&odd});
        QCOMPARE(oddLayout.categories, QStringList({"a", "c"}));
        QCOMPARE(oddLayout.values[0], QList<qreal>({0, 0}));
    }

    // Right after the first calculation the scatter legend stands beside the
    // plot, each series that has points with its marker in its own colour.
    void scatterLegendShowsAfterTheFirstCalculation() {
        auto window = ShownWindow();
        QVERIFY(!Child<TChartView>(window.get(), "Chart1")->ShownHint().isEmpty());
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        // Lets the chart lay out its legend after the new data, so the picture taken below shows
        // the finished state.
        QApplication::processEvents();
        auto* chart = Child<TChartView>(window.get(), "Chart1");
        const QImage image = chart->grab().toImage();
        const QRectF plot = chart->chart()->plotArea();
        // Counts the pixels right of the plot that come close to the wanted colour. The search
        // starts four pixels out, so the edge of the plot is left aside. Each channel may differ
        // by less than 40, because smoothed edges are mixed with the background: for pure red,
        // (230, 20, 20) counts and (210, 20, 20) does not. Four such pixels are enough for a
        // marker.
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
        int shown = 0;
        for (const auto& [series, colour] : std::vector<std::pair<const char*, QColor>>{
                 {"Series1", QColor(255, 0, 0)}, {"Series2", QColor(0, 255, 0)}, {"Series3", QColor(255, 140, 0)}}) {
            // A species that the file does not hold has no points and therefore needs no marker.
            if (ws.series.at(series).Points().empty()) continue;
            QVERIFY2(legendHas(colour), series);
            ++shown;
        }
        // Without this the test would pass with no series checked at all.
        QVERIFY(shown > 0);

        // A chart left blank says what would fill it; one with data says nothing.
        for (const TChartDecl& chart : Outputs().charts) {
            const std::string& name = chart.name;
            auto* view = Child<TChartView>(window.get(), name.c_str());
            bool blank = true;
            // Goes through all series of the workspace and looks just at those this chart holds.
            // One series with points is enough to make the chart not blank.
            for (const auto& [series, data] : ws.series)
                if (view->BarSet(QString::fromStdString(series)) || view->XYSeries(QString::fromStdString(series)))
                    blank = blank && data.Points().empty();
            // Demands that exactly one of the two is true: a blank chart must have a hint, and a
            // chart with data must have none.
            QVERIFY2(view->ShownHint().isEmpty() != blank, name.c_str());
        }
    }

    void resetEmptiesDataAndKeepsResults() {
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        QVERIFY(!AllSeriesEmpty(*window));
        // The log, the regression text and a key figure are noted before the Reset, to be compared
        // with what is shown after it.
        const QString log = Child<QPlainTextEdit>(window.get(), "Memo1")->toPlainText();
        const QString regression = Child<QPlainTextEdit>(window.get(), "Memo2")->toPlainText();
        auto* keyFigures = Child<TStringGridView>(window.get(), "sgKeyFigure");
        const QString keyFigure = keyFigures->CellText(1, 1);
        QVERIFY(!keyFigure.isEmpty());

        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);

        for (const char* name : {"sgData", "sgDataTriangle"}) {
            auto* grid = Child<TStringGridView>(window.get(), name);
            QVERIFY(!grid->CellText(0, 0).isEmpty());  // the header row stays
            // The rows may remain, but their cells must be empty: the texts of a column joined
            // together must give nothing.
            for (int col = 0; col < grid->model()->columnCount(); ++col)
                QVERIFY(Column(grid, col).join(QString()).isEmpty());
        }
        QVERIFY(AllSeriesEmpty(*window));
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->count(), 0);
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachine")->count(), 0);
        QVERIFY(!Child<QPushButton>(window.get(), "bttnReset")->isEnabled());
        QVERIFY(!Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        // With the files gone the grouping can be chosen again; it is locked while files are open.
        QVERIFY(Child<QGroupBox>(window.get(), "RadioGroup1")->isEnabled());
        QCOMPARE(Child<QPlainTextEdit>(window.get(), "Memo1")->toPlainText(), log);
        QCOMPARE(Child<QPlainTextEdit>(window.get(), "Memo2")->toPlainText(), regression);
        QCOMPARE(keyFigures->CellText(1, 1), keyFigure);
        QVERIFY(ws.hprData.stem.empty());
    }

    void everyCataloguedOutputSitsOnItsPage() {
        auto window = ShownWindow();
        const TOutputCatalogue& outputs = Outputs();
        // isAncestorOf() accepts any depth, so a chart may lie in panels or splitters as long as
        // they belong to its page. Child() throws if the widget does not exist at all.
        const auto onPage = [&](const std::string& name, const std::string& page) {
            auto* widget = Child<QWidget>(window.get(), name.c_str());
            QVERIFY2(Child<QWidget>(window.get(), page.c_str())->isAncestorOf(widget), name.c_str());
        };
        for (const TChartDecl& chart : outputs.charts) {
            onPage(chart.name, chart.page);
            auto* view = Child<TChartView>(window.get(), chart.name.c_str());
            // The catalogue and the view must agree on the kind of chart, because bar charts keep
            // their series as sets and the others as points.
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
        // Attached after the open and before the calculation, so it counts what the calculation
        // alone causes. One signal means that the points were replaced in one go and not added one
        // by one.
        QSignalSpy scatter(chart->XYSeries(QStringLiteral("Series2")), &QXYSeries::pointsReplaced);
        auto* grid = Child<TStringGridView>(window.get(), "sgData");
        QSignalSpy gridReloads(grid->model(), &QAbstractItemModel::dataChanged);

        window->RunCalculation();
        QCOMPARE(scatter.count(), 1);
        QVERIFY(gridReloads.count() > 0);
        // Both counters go back to 0 so that the checks below see nothing but the effect of the
        // header click.
        scatter.clear();
        gridReloads.clear();

        // Sorting the triangle grid shows the workspace again; nothing else changed.
        ClickHeader(*window, "sgDataTriangle", 0);
        QCOMPARE(scatter.count(), 0);
        QCOMPARE(gridReloads.count(), 0);
    }

    void groupingSwitchesUntilFilesAreOpened() {
        auto window = ShownWindow();
        auto* label = Child<QLabel>(window.get(), "lblGrpCategory");
        auto* pages = Child<QTabWidget>(window.get(), "PageControl1");
        auto* radioGroup = Child<QGroupBox>(window.get(), "RadioGroup1");
        TBoxAnswerer boxes;

        ClickItem(RadioItem(window.get(), "Week"));
        QCOMPARE(label->text(), QStringLiteral("Weeks/Veckor"));
        QCOMPARE(pages->tabText(pages->indexOf(Child<QWidget>(window.get(), "TabSheet4"))), QStringLiteral("Diagram per week"));
        QCOMPARE(pages->tabText(pages->indexOf(Child<QWidget>(window.get(), "TabSheet5"))), QStringLiteral("Trend line per week"));
        QCOMPARE(pages->tabText(pages->indexOf(Child<QWidget>(window.get(), "TabSheet8"))),
                 QStringLiteral("Diagram deviation per week"));
        // The names of the series carry the grouping as well, so bars and lines are renamed
        // together with the tabs.
        QCOMPARE(Child<TChartView>(window.get(), "Chart3")->BarSet(QStringLiteral("SeriesMachine1"))->label(),
                 QStringLiteral("Week 1"));
        QCOMPARE(Child<TChartView>(window.get(), "Chart4")->XYSeries(QStringLiteral("serRegr6"))->name(),
                 QStringLiteral("Week 6"));
        ClickItem(RadioItem(window.get(), "Harvester"));
        // After a switch back the label stands without the colon it has at the start, where the
        // text is "Harvester/Skördare:".
        QCOMPARE(label->text(), QStringLiteral("Harvester/Skördare"));
        QVERIFY(boxes.texts.isEmpty());

        // Once files are opened, the group shows locked, saying what unlocks it; a click changes nothing.
        Open(*window, {RealPath(kRealWithDiameters)});
        QVERIFY(!radioGroup->isEnabled());
        QVERIFY2(radioGroup->toolTip().contains(QLatin1String("\"Reset\" unlocks")), qPrintable(radioGroup->toolTip()));
        // The group is disabled, so the click has no effect and not even a box appears.
        ClickItem(RadioItem(window.get(), "Week"));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(RadioItem(window.get(), "Harvester")->isChecked());
        QCOMPARE(label->text(), QStringLiteral("Harvester/Skördare"));
        // The workspace still refuses a switch with the box, should any path reach it.
        TWorkspace& locked = window->Workspace();
        // Calls the workspace directly, past the disabled buttons, with the index of "Week". It
        // must refuse by itself and leave its index at 0.
        locked.RadioGroup1Click(1);
        QCOMPARE(boxes.texts, QStringList({"Application must be \"Reset\" to change between week and machine!"}));
        QCOMPARE(boxes.icons.value(0), QMessageBox::NoIcon);
        QVERIFY(!locked.RadioGroup1Enabled);
        QCOMPARE(locked.RadioGroup1ItemIndex, 0);

        // Reset unlocks; files opened in week grouping list their weeks.
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QVERIFY(radioGroup->isEnabled());
        QVERIFY(radioGroup->toolTip().isEmpty());
        ClickItem(RadioItem(window.get(), "Week"));
        // Still the one box from the refused switch above: after Reset the change to weeks goes
        // through without a message.
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(label->text(), QStringLiteral("Weeks/Veckor"));
        Open(*window, {RealPath(kRealWithDiameters)});
        auto* groups = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        QCOMPARE(groups->count(), 1);
        // The expected week is worked out from the file's own creation date, so the test does not
        // carry a fixed week of this file.
        const std::string week = WeekLabel(XMLTimeStamp2DateTime(window->Workspace().hprData.creationDate));
        QCOMPARE(groups->item(0)->text(), QString::fromStdString(week));
    }

    void groupListClickMirrorsChecksAndRecalculates() {
        const QStringList samples = SamplePaths();
        if (samples.size() < 2) QSKIP("the sample files are not there");
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        TBoxAnswerer boxes;  // samples may hold stems without diameters
        Open(*window, samples);
        window->RunCalculation();
        auto* groups = Child<QListWidget>(window.get(), "CheckListBoxMachineName");
        // Unchecking the second group needs two of them, so samples from a single machine cannot
        // serve here.
        if (groups->count() < 2) QSKIP("the samples hold a single machine");
        auto* chart = Child<TChartView>(window.get(), "Chart3");
        QVERIFY(!ws.series["SeriesMachine2"].Points().empty());

        // Weeks stand at consecutive positions, "Medel" one further on.
        QStringList weeks = Child<TChartView>(window.get(), "Chart9")->Categories();
        // The shortest row that can pass is one week, the empty place and "Medel".
        QVERIFY(weeks.size() >= 3);
        QCOMPARE(weeks.last(), QStringLiteral("Medel"));
        QCOMPARE(weeks[weeks.size() - 2], QString());

        // Changing the item is what sets off the work: the hidden list follows, the workspace
        // takes over the mark and the results are worked out again, with no click on the button.
        groups->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachine")->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(ws.CheckListBoxMachine[0].checked);
        QVERIFY(!ws.CheckListBoxMachine[1].checked);
        QVERIFY(ws.series["SeriesMachine2"].Points().empty());
        QBarSet* second = chart->BarSet(QStringLiteral("SeriesMachine2"));
        // The set still has one value for each category, since it shares the axis with the
        // machines that remain. A machine without points therefore shows zeros and not an empty
        // set.
        for (qsizetype i = 0; i < second->count(); ++i) QCOMPARE(second->at(i), 0.0);
        CheckChartsShowWorkspace(*window);
    }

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
        // Each row ends with a line break, the header and the last one included, so the breaks
        // count as many as the grid's rows.
        QCOMPARE(raw.count(QStringLiteral("\r\n")), ws.sgData.RowCount());
        // Section 1 is the first row after the header, and field 7, counted from 0, is its eighth
        // column. init() has set the C locale, which writes a decimal point, so the comma must
        // come from the copying itself.
        const QString firstVolume = raw.section(QStringLiteral("\r\n"), 1, 1).section(QLatin1Char('\t'), 7, 7);
        QVERIFY2(firstVolume.contains(QLatin1Char(',')), qPrintable(firstVolume));  // numbers with decimal commas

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
        // The pattern ".+" drops the empty cells, so `keys` holds the filled rows alone. Its size
        // is used below to cut the sorted columns, which have their empty rows at the end.
        const QStringList keys = Column(data, 0).filter(QRegularExpression(QStringLiteral(".+")));
        const QStringList triangleRows = Column(triangles, 0);

        ShowPage(*window, "TabSheet2");
        // Stem keys are numbers: they sort by value, and the header shows the direction.
        ClickHeader(*window, "sgData", 0);
        const QStringList ascending = Column(data, 0).mid(0, keys.size());
        QStringList expected = keys;
        // Compares by value, since as texts "10" would come before "9".
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
        QCOMPARE(ascending, expected);
        QCOMPARE(Column(triangles, 0), triangleRows);  // the other grid stays
        QVERIFY(data->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(data->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(data->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

        ClickHeader(*window, "sgData", 0);
        QStringList descending = Column(data, 0).mid(0, keys.size());
        // Turned round, the descending column must be the same list as the ascending one, so no
        // row was lost or doubled by the second sort.
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(descending, expected);
        QCOMPARE(data->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        CheckGridShowsWorkspace(data, window->Workspace().sgData);

        // A text column keeps the alphabetical order.
        const int textCol = 8;  // "Status"
        // Makes sure that the column really holds texts. Numbers would sort by value, and the
        // comparison below would then test the wrong rule.
        QVERIFY(!window->Workspace().sgData.NumberCell(textCol, 1));
        ClickHeader(*window, "sgData", textCol);
        QStringList texts = Column(data, textCol).filter(QRegularExpression(QStringLiteral(".+")));
        QStringList sortedTexts = texts;
        // Capital and small letters count as equal, the order the grid is expected to give.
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

    void browserStepsWithinItsRange() {
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});
        ShowPage(*window, "TabSheet12");
        auto* upDown = Child<TUpDownControl>(window.get(), "UpDown1");
        auto* grid = Child<TStringGridView>(window.get(), "sgDataTriangle");
        const int last = int(ws.hprData.stem.size()) - 1;
        QCOMPARE(upDown->Max(), last);
        // A stem without flat sections leaves the grid's first row empty, so an empty text is
        // expected for it and not its key.
        const auto shownKey = [&](int stem) {
            const TStem& s = ws.hprData.stem[size_t(stem)];
            return s.FlatSections.empty() ? QString() : QString::number(s.stemKey);
        };

        // The steps build on each other, since the position stays from one to the next: 0 to 1,
        // back to 0, still 0, and then to the end. The last one clicks three times more than
        // needed and must stop at `last`.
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
            // Compares the whole grid after each step, so rows left over from a longer stem before
            // it would be found.
            CheckGridShowsWorkspace(grid, ws.sgDataTriangle);
        }
    }

    void stemCountPanelFollowsItsCheckBox() {
        auto window = ShownWindow();
        ShowPage(*window, "TabSheet4");
        auto* panel = Child<QWidget>(window.get(), "Panel5");
        auto* grid = Child<TStringGridView>(window.get(), "sgNoOfStmsPerMachine");
        auto* box = Child<QCheckBox>(window.get(), "CheckBox1");
        QCOMPARE(box->text(), QStringLiteral("Visa antal stammar"));
        QCOMPARE(panel->height(), 185);
        // The box starts checked, so the first click hides the counts and the second brings them
        // back. The panel itself stays, reduced to a height of 31.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(panel->height(), 31);
        QVERIFY(!grid->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(panel->height(), 185);
        QVERIFY(grid->isVisible());
    }

    void acceptanceChartsSplitHalfPlus20() {
        const std::vector<std::tuple<int, int, int>> cases = {
            {521, 745, 653},  // 1266 / 2 + 20
            {521, 746, 654},  // 633.5 rounds to the even 634
            {520, 745, 652},  // 632.5 rounds to the even 632
        };
        // Checks the rule on plain numbers first, where both halves can be chosen: 521 + 746 is
        // 1267, half of it is 633.5, which goes to 634, and 20 more give 654.
        for (const auto& [left, right, expected] : cases) QCOMPARE(LeftChartWidth(left, right), expected);

        auto window = ShownWindow();
        for (const auto& [page, splitterName] :
             std::vector<std::pair<const char*, const char*>>{{"TabSheet9", "Splitter1"}, {"TabSheet10", "Splitter2"}}) {
            ShowPage(*window, page);
            // Two sizes, so the split must be worked out again when the window is resized and not
            // just when it is first shown.
            for (const QSize size : {QSize(1523, 683), QSize(1300, 700)}) {
                window->resize(size);
                QApplication::processEvents();
                const QList<int> widths = Child<QSplitter>(window.get(), splitterName)->sizes();
                QCOMPARE(widths.size(), 2);
                QVERIFY(widths[0] > 0 && widths[1] > 0);
                // Uses the total that the layout really gave instead of a fixed number, since the
                // handle and the margins take some of the window's width.
                QCOMPARE(widths[0], RoundHalfEven((widths[0] + widths[1]) / 2.0) + 20);
            }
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
        // Set before the window is made, so that all it shows is written with this locale. init()
        // sets it back for the next test.
        QLocale::setDefault(locale);
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        window->RunCalculation();
        const QString volume = Child<TStringGridView>(window.get(), "sgData")->CellText(7, 1);  // m3sub
        // Six characters with the separator in second place, such as "0,1234", mean one digit
        // before it and four after it.
        QCOMPARE(volume.size(), 6);
        QCOMPARE(volume[1], separator);
    }

    void messagesReachTheUserAndLoadedDataStays_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("stems without diameter vectors")
            << RealPath(kRealWithoutDiameters) << int(QMessageBox::Warning)
            << QStringLiteral("File not read. File with stems does not include diameter vector: ") +
                   QLatin1String(kRealWithoutDiameters);
        QTest::newRow("malformed document") << QStringLiteral("bad.hpr") << int(QMessageBox::Critical)
                                            << QStringLiteral("bad.hpr");
    }

    void messagesReachTheUserAndLoadedDataStays() {
        QFETCH(QString, file);
        QFETCH(int, icon);
        QFETCH(QString, text);
        QTemporaryDir dir;
        // The data row holds just the bare name, because the temporary folder exists only while
        // the test runs. The full path is put in its place here.
        if (file == QLatin1String("bad.hpr")) {
            file = dir.filePath(file);
            // The Stem element is never closed before the end tag of Machine, so the document is
            // not well formed and the reading must end with an error.
            testsupport::WriteFile(file.toStdString(),
                                   "<?xml version=\"1.0\"?>\n<HarvestedProduction><Machine><Stem>\n"
                                   "<StemDiameters>1 2 3</Machine>\n");
        }
        auto window = ShownWindow();
        TWorkspace& ws = window->Workspace();
        Open(*window, {RealPath(kRealWithDiameters)});
        const size_t stems = ws.hprData.stem.size();
        QVERIFY(stems > 0);

        // Created after the first open, so the list holds nothing but what the second one says.
        TBoxAnswerer boxes;
        Open(*window, {file});
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(text), qPrintable(boxes.texts[0]));
        QCOMPARE(int(boxes.icons[0]), icon);
        // The file that was not read must leave the stems of the earlier open as they were, which
        // is also why calculating stays possible.
        QCOMPARE(ws.hprData.stem.size(), stems);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The file not read, by an error or refused, is named below the pages.
        const QString status = Child<QStatusBar>(window.get(), "StatusBar1")->currentMessage();
        QVERIFY2(status.contains(QFileInfo(file).fileName()), qPrintable(status));
        QVERIFY(Child<QPushButton>(window.get(), "bttnCalculate")->isEnabled());
        QVERIFY(Child<QPushButton>(window.get(), "bttnOpen")->isEnabled());
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnReset"), Qt::LeftButton);
        QVERIFY(Child<QStatusBar>(window.get(), "StatusBar1")->currentMessage().isEmpty());
    }

    // A box during a long open: it stays in front of the progress dialog and
    // answers the Enter key however long the user takes; the data are those of
    // an open without a window.
    void boxDuringAMultiFileOpenAnswersTheKey() {
        const QStringList files = {RealPath(kRealWithDiameters), RealPath(kRealWithoutDiameters),
                                   RealPath(kRealOtherMachine)};
        auto window = ShownWindow();
        TKeyAnswerer keys(*window, 4500);  // longer than any dialog takes to appear
        Open(*window, files);
        QVERIFY(!keys.hung);
        QVERIFY(!keys.progressInFront);
        QVERIFY(!keys.texts.isEmpty());
        QVERIFY2(keys.texts[0].startsWith(QStringLiteral("File not read.")), qPrintable(keys.texts[0]));
        QCOMPARE(window->UserInterface().ProgressDialog(), nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // This interface gathers the messages instead of showing them, so the same files can be
        // opened in a workspace without a window. Its data serve as the yardstick: waiting for a
        // box and drawing progress must not change what is loaded.
        TCollectingUserInterface quiet;
        TWorkspace alone(quiet);
        std::vector<std::string> paths;
        for (const QString& f : files) paths.push_back(f.toStdString());
        alone.bttnOpenClick(paths);
        const TWorkspace& ws = window->Workspace();
        QCOMPARE(ws.hprData.stem.size(), alone.hprData.stem.size());
        QCOMPARE(ws.Memo1, alone.Memo1);
        QCOMPARE(ws.strListMchnKey, alone.strListMchnKey);
        QCOMPARE(ws.sgDataTriangle.Row(1), alone.sgDataTriangle.Row(1));
        // The same number of messages on both sides shows that no box was lost or shown twice on
        // the way to the user.
        QCOMPARE(int(quiet.messages.size()), int(keys.texts.size()));
        // The status line counts the files and names the one not read.
        const QString status = Child<QStatusBar>(window.get(), "StatusBar1")->currentMessage();
        QVERIFY2(status.startsWith(QStringLiteral("3 files chosen, 2 read.")), qPrintable(status));
        QVERIFY2(status.contains(QLatin1String(kRealWithoutDiameters)), qPrintable(status));
    }

    // Cancel ends the open after the current file as an error there would,
    // without an error box, and the status line says so until Reset.
    void cancelStopsTheOpenAfterTheCurrentFile() {
        const QStringList files = {RealPath(kRealWithDiameters), RealPath(kRealWithoutDiameters),
                                   RealPath(kRealOtherMachine)};
        auto window = ShownWindow();
        // A short delay, since here it matters that Cancel comes during the warning of the second
        // file and not how long the box stands.
        TKeyAnswerer keys(*window, 50);
        keys.beforeAnswer = [&] {
            // Pressed while the box is still up, so the open learns of it after the box has been
            // answered and the second file is done. The third file must then not be started.
            if (QDialog* progress = window->UserInterface().ProgressDialog())
                progress->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        };
        Open(*window, files);
        QVERIFY(!keys.hung);
        QCOMPARE(keys.texts.size(), 1);  // the warning of the second file, no error box
        TWorkspace& ws = window->Workspace();
        QVERIFY(ws.openCancelled);
        QCOMPARE(QString::fromStdString(ws.openStoppedAt), files[2]);
        QVERIFY(ws.lastError.empty());
        // This list is filled at the end of an open, so after a cancelled one it is empty although
        // stems are loaded. The new open further down fills it again.
        QVERIFY(ws.strListMchnKey.empty());

        TCollectingUserInterface quiet;
        TWorkspace first(quiet);
        first.bttnOpenClick(std::vector<std::string>{files[0].toStdString()});
        // The second file was refused and the third never read, so what remains must equal an open
        // of the first file alone.
        QCOMPARE(ws.hprData.stem.size(), first.hprData.stem.size());
        auto* status = Child<QStatusBar>(window.get(), "StatusBar1");
        QVERIFY2(status->currentMessage().contains(QLatin1String(kRealOtherMachine)), qPrintable(status->currentMessage()));
        // The status line's advice can be followed: Reset is there.
        QVERIFY(status->currentMessage().contains(QLatin1String("\"Reset\"")));
        QVERIFY(Child<QPushButton>(window.get(), "bttnReset")->isEnabled());
        // A new open gives the calculation its list again.
        Open(*window, {files[0]});
        QVERIFY2(!status->currentMessage().contains(QStringLiteral("cancelled")), qPrintable(status->currentMessage()));
        QVERIFY(!ws.strListMchnKey.empty());
    }

    void windowStartsWithinTheScreen() {
        const std::vector<std::tuple<const char*, QRect, QSize>> cases = {
            {"fits", QRect(0, 0, 1920, 1040), QSize(1523, 683)},
            {"laptop", QRect(0, 0, 1366, 768), QSize(1350, 683)},
            {"laptop with a panel", QRect(0, 32, 1366, 704), QSize(1350, 656)},
        };
        // The last argument is the room for the window's frame. On the laptop the width is 1366 -
        // 16 = 1350, while 683 fits into 768 - 48 = 720 and stays. With the panel the height is
        // 704 - 48 = 656. On the large screen the wanted size fits as it is.
        for (const auto& [what, available, expected] : cases)
            QVERIFY2(FitWindowSize(QSize(1523, 683), available, QSize(16, 48)) == expected, what);
        auto window = ShownWindow();
        const QRect screen = window->screen()->availableGeometry();
        // A window cannot become smaller than its contents allow, so on a very small screen its
        // own minimum width is the limit.
        QVERIFY(window->width() <= std::max(screen.width(), window->minimumSizeHint().width()));
    }

    void downloadButtonShowsItsWindowModally() {
        auto window = ShownWindow();
        // A plain dialog is enough, since the test asks how it is shown and not what it does.
        QDialog download;
        window->SetDownloadWindow(&download);
        bool shownModally = false;
        // Queued before the click, because the click does not return while the dialog is open. The
        // timer fires inside the dialog's own event loop, notes the state there and closes it,
        // which lets the click return.
        QTimer::singleShot(0, &download, [&] {
            shownModally = QApplication::activeModalWidget() == &download;
            download.reject();
        });
        QTest::mouseClick(Child<QPushButton>(window.get(), "Button1"), Qt::LeftButton);
        QVERIFY(shownModally);
        QVERIFY(!download.isVisible());
    }

    void progressDialogOnlyForManyOrLargeFiles() {
        QTemporaryDir dir;
        QFile large(dir.filePath(QStringLiteral("large.hpr")));
        // Setting the size without writing gives a file of 25 MB that takes hardly any disk space.
        // Its content is never read, since the test calls the progress functions itself.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(25 * 1024 * 1024));  // sparse
        large.close();
        const QString small = RealPath(kRealWithDiameters);

        // Both cases are a single file, so the size alone decides whether the dialog appears.
        const std::vector<std::tuple<const char*, QString, int, bool>> cases = {
            {"one small file", small, 1, false},
            {"one large file", large.fileName(), 1, true},
        };
        for (const auto& [what, path, count, shown] : cases) {
            auto window = ShownWindow();
            window->UserInterface().Progress(0, count, path.toStdString());
            QDialog* dialog = window->UserInterface().ProgressDialog();
            // Either no dialog at all or one that is still hidden counts as not shown.
            QVERIFY2((dialog && dialog->isVisible()) == shown, what);
            // One file's bar moves with the reading rather than standing at 0 % to the end.
            if (shown) {
                window->UserInterface().FileProgress(40);
                const auto* bar = dialog->findChild<QProgressBar*>();
                // With one file the bar is set up in percent, so the 40 passed above is its value
                // as it stands.
                QCOMPARE(bar->maximum(), 100);
                QCOMPARE(bar->value(), 40);
            }
            window->UserInterface().EndProgress();
            QVERIFY2(!window->UserInterface().ProgressDialog(), what);
        }
    }

    void dialogFilterAndDroppedFiles() {
        QCOMPARE(QtFileFilter(QLatin1String(kOpenDialogFilter)),
                 QStringLiteral("All supported files (*.hpr *.hpr.gz *.hqc *.hqc.gz);;"
                                "Hpr-, thp-, oin-, pin-, spi-files (*.hpr *.thp *.oin *.pin *.spi);;"
                                "Hqc files (*.hqc *.hqc.gz);;Stm files (*.stm);;Apt files (*.apt);;Pri files (*.pri);;"
                                "Alla filer (*)"));

        auto window = ShownWindow();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(RealPath(kRealWithDiameters))});
        // The events are sent by hand in the order a real drag has: entering must be accepted
        // before a drop would follow. `mime` has to live through both, because the events keep
        // just a pointer to it.
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        // Waits for the result, since the opening need not be finished when the drop event
        // returns.
        QTRY_COMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->count(), 1);
        QVERIFY(Child<QPlainTextEdit>(window.get(), "Memo1")->toPlainText().contains(QLatin1String(kRealWithDiameters)));
    }

    // The menu bar: every entry with its keys, wired to what it names; the
    // View menu and the page bar name every page and follow the current one.
    void menusPagesAndKeys() {
        auto window = ShownWindow();
        QStringList menus;
        for (QAction* menu : window->menuBar()->actions()) menus << menu->text().remove(QLatin1Char('&'));
        QCOMPARE(menus, QStringList({"File", "Edit", "View", "Help"}));
        const std::vector<std::tuple<const char*, const char*, QKeySequence>> actions = {
            {"actOpen", "Open…", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {"actWorkbook", "Export workbook…", QKeySequence()},
            {"actReport", "Report…", QKeySequence()},
            {"actDownload", "Download…", QKeySequence()},
            {"actQuit", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
            {"actCopyRawData", "Copy raw data", QKeySequence()},
            {"actGuide", "User's guide", QKeySequence(Qt::Key_F1)},
            {"actAbout", "About hprTrevald", QKeySequence()}};
        for (const auto& [name, text, keys] : actions) {
            auto* action = Child<QAction>(window.get(), name);
            // text() returns a copy, so taking out the marker leaves the action's own text and its
            // mnemonic alone.
            QCOMPARE(action->text().remove(QLatin1Char('&')), QString::fromUtf8(text));
            QCOMPARE(action->shortcut(), keys);
        }

        // File > Open opens what was chosen, which then heads Open recent.
        window->SetFileChooser([] { return std::optional<QStringList>(QStringList{RealPath(kRealWithDiameters)}); });
        Child<QAction>(window.get(), "actOpen")->trigger();
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->count(), 1);
        // Read after the open has finished, because the file must have moved to the head of the
        // list by then.
        const QList<QAction*> recent = Child<QMenu>(window.get(), "menuRecent")->actions();
        QVERIFY(!recent.isEmpty());
        QCOMPARE(recent.first()->text(), QLatin1String(kRealWithDiameters));

        // Edit > Copy raw data copies what its button copies.
        Child<QAction>(window.get(), "actCopyRawData")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(window->Workspace().bttnCopyRawDataText()));

        auto* pages = Child<QTabWidget>(window.get(), "PageControl1");
        for (int i = 0; i < pages->count(); ++i) {
            const QString name = pages->widget(i)->objectName();
            // Action and button carry the page's object name behind a fixed prefix. A new page
            // needs both under these names, or Child() throws here.
            auto* action = Child<QAction>(window.get(), qPrintable(QStringLiteral("actPage") + name));
            auto* button = Child<QToolButton>(window.get(), qPrintable(QStringLiteral("bttnPage") + name));
            QCOMPARE(action->text(), pages->tabText(i));
            QCOMPARE(button->text(), pages->tabText(i));
            // The bar follows the tabs: the page of the control measurements has its button too,
            // but hidden while no such file is open.
            QCOMPARE(button->isVisible(), pages->isTabVisible(i));
            if (button->isVisible())  // the name whole
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        }
        Child<QAction>(window.get(), "actPageTabSheet6")->trigger();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet6"));
        QVERIFY(Child<QToolButton>(window.get(), "bttnPageTabSheet6")->isChecked());
        // The first change came from the menu, this one comes from the bar. Each time the check is
        // made on the other side, so both must follow the current page and not just their own
        // click.
        QTest::mouseClick(Child<QToolButton>(window.get(), "bttnPageTabSheet2"), Qt::LeftButton);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet2"));
        QVERIFY(Child<QAction>(window.get(), "actPageTabSheet2")->isChecked());

        // Tab leaves a grid for the next control rather than walking its cells.
        auto* grid = Child<TStringGridView>(window.get(), "sgData");
        grid->setFocus();
        // Makes sure that the grid really has the focus; otherwise the check after the Tab key
        // would pass without showing anything.
        QCOMPARE(window->focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(window->focusWidget() != grid);

        // Help: the guide from docs/, and About with version, licence and libraries.
        Child<QAction>(window.get(), "actGuide")->trigger();
        auto* guide = window->findChild<QDialog*>(QStringLiteral("frmGuide"));
        QVERIFY(guide && guide->isVisible());
        QVERIFY(guide->findChild<QTextBrowser*>()->toPlainText().contains(QStringLiteral("Menus and keys")));
        guide->close();
        const QString about = AboutText();
        for (const char* text : {HPRTREVALD_VERSION, "MIT", "hprTrevald contributors", "Qt ", "libxml2", "zlib",
                                 "libcurl", "libsodium", "libxlsxwriter"})
            QVERIFY2(about.contains(QLatin1String(text)), text);

        Child<QAction>(window.get(), "actQuit")->trigger();
        QVERIFY(!window->isVisible());
    }

    // Size, place and the left panel's width come back; a screen much larger
    // than the window is filled.
    void windowStateComesBack() {
        QVERIFY(WindowFillsScreen(QSize(1539, 731), QSize(1920, 1040)));
        QVERIFY(!WindowFillsScreen(QSize(1539, 731), QSize(1366, 728)));
        // This screen is larger than the window in both directions, by 61 and 129 pixels, and that
        // is still not enough to fill it.
        QVERIFY(!WindowFillsScreen(QSize(1539, 731), QSize(1600, 860)));
        QSize size;
        int left = 0;
        {
            auto window = ShownWindow();
            window->resize(760, 560);
            auto* panels = Child<QSplitter>(window.get(), "SplitterPanels");
            // The two widths add up to the 760 of the window.
            panels->setSizes({300, 460});
            QApplication::processEvents();
            // Size and panel width are read back from the layout instead of using the numbers set
            // above, because the layout may adjust them.
            size = window->size();
            left = panels->sizes().value(0);
            QVERIFY(left > 233);
            window->close();
        }
        auto window = ShownWindow();
        QCOMPARE(window->width(), size.width());
        // The height may come back a few pixels off, so up to four are allowed; the width must
        // match exactly.
        QVERIFY2(std::abs(window->height() - size.height()) <= 4, qPrintable(QString::number(window->height())));
        QCOMPARE(Child<QSplitter>(window.get(), "SplitterPanels")->sizes().value(0), left);
    }

    // Files dropped on a chart open as anywhere else on the window.
    void filesDroppedOnAChartOpen() {
        auto window = ShownWindow();
        auto* chart = Child<TChartView>(window.get(), "Chart1");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(RealPath(kRealWithDiameters))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, because a scrolling view gets its mouse and drag events there and
        // not on itself. A chart that kept them would stop the files from reaching the window.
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
        // Starts the second half on a page other than the control measurements, so that a jump to
        // their page would be seen.
        pages->setCurrentIndex(0);
        Open(*window, {RealPath(kRealWithDiameters), hqc});
        QCOMPARE(pages->currentIndex(), 0);
    }

    // A field whose text is no number of its kind is marked, whether typed or
    // brought back from the stored settings; a valid text clears the mark.
    void settingFieldsMarkTextThatIsNoNumber() {
        {
            // Stored before the window is made, so that the bad text comes in through loading and
            // not through typing.
            QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
            store.setValue(QStringLiteral("Settings/MaxDBH"), QStringLiteral("9x9"));
        }
        auto window = ShownWindow();
        const std::vector<std::tuple<const char*, QString, const char*>> cases = {
            {"lbledtMaxDBH", QString(), "'9x9' is not a valid integer value"},
            {"lbledtStartH", QStringLiteral("25O"), "'25O' is not a valid integer value"},
            {"edtUpperLimitFactor", QStringLiteral("abc"), "'abc' is not a valid floating point value"}};
        for (const auto& [name, typed, error] : cases) {
            auto* field = Child<QLineEdit>(window.get(), name);
            // A null text marks the case whose field already holds the stored "9x9"; setting it
            // would wipe out what is to be checked.
            if (!typed.isNull()) field->setText(typed);
            QVERIFY2(!field->styleSheet().isEmpty(), name);
            QVERIFY2(field->toolTip().contains(QLatin1String(error)), qPrintable(field->toolTip()));
            // The error is added to the tooltip and does not replace it, so the user can still
            // read the default there.
            QVERIFY(field->toolTip().contains(QLatin1String("Default ")));
        }
        auto* startH = Child<QLineEdit>(window.get(), "lbledtStartH");
        // The same field was wrong a moment ago, so both the colour and the message have to go
        // away again.
        startH->setText(QStringLiteral("250"));
        QVERIFY(startH->styleSheet().isEmpty());
        QVERIFY(!startH->toolTip().contains(QLatin1String("not a valid")));
        // A decimal comma is a number the calculation reads.
        Child<QLineEdit>(window.get(), "edtUpperLimitFactor")->setText(QStringLiteral("1,40"));
        QVERIFY(Child<QLineEdit>(window.get(), "edtUpperLimitFactor")->styleSheet().isEmpty());
    }

    // "Stem volume" / "DBH" on the machine page redraws at once once results are shown.
    void classChoiceRedrawsTheMachinePage() {
        auto window = ShownWindow();
        Open(*window, {RealPath(kRealWithDiameters)});
        auto* chart = Child<TChartView>(window.get(), "Chart3");
        auto* counts = Child<TStringGridView>(window.get(), "sgNoOfStmsPerMachine");
        // Changing the choice without results must not fill the chart. The choice then goes back
        // to "DBH", the state in which the calculation runs.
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
        // Back to the first choice, again without pressing the button: the same classes must
        // return.
        Child<QRadioButton>(window.get(), "rbtnDBH")->click();
        QCOMPARE(chart->Categories(), perDbh);
    }

    // A grid scrolled sideways keeps its fixed column in view; the week grid
    // shows its filled columns only and is no wider than they are.
    void gridsKeepTheirFixedColumnAndFitTheirContent() {
        auto window = ShownWindow();
        // Narrow on purpose: with a wide window all columns would fit and there would be nothing
        // to scroll.
        window->resize(700, 500);
        Open(*window, {RealPath(kRealWithDiameters)});
        QTest::mouseClick(Child<QPushButton>(window.get(), "bttnCalculate"), Qt::LeftButton);

        ShowPage(*window, "TabSheet2");
        auto* grid = Child<TStringGridView>(window.get(), "sgData");
        QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        // The fixed column is a small table of its own that lies over the grid. It shows once the
        // grid is scrolled sideways and hides again at the left end, where the real column is in
        // view.
        auto* fixed = grid->findChild<QTableView*>();
        QVERIFY(fixed && fixed->isVisible());
        QCOMPARE(fixed->width(), grid->columnWidth(0));
        // The point (5, 5) lies in the small table's first row, which must show the same cell as
        // row 1 of the grid, so the two stand at the same height.
        QCOMPARE(fixed->indexAt(QPoint(5, 5)).data().toString(), grid->CellText(0, 1));
        grid->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        QVERIFY(!fixed->isVisible());

        ShowPage(*window, "TabSheet10");
        auto* weeks = Child<TStringGridView>(window.get(), "sgMeanStemVol");
        int shown = 0, width = 0;
        for (int c = 0; c < weeks->model()->columnCount(); ++c) {
            // A column is hidden just when both its header and its first row are empty; column 0
            // stays in any case, as it holds the row names.
            QCOMPARE(weeks->isColumnHidden(c), c > 0 && weeks->CellText(c, 0).isEmpty() && weeks->CellText(c, 1).isEmpty());
            if (!weeks->isColumnHidden(c)) ++shown, width += weeks->columnWidth(c);
        }
        QVERIFY(shown > 1);
        // At least one column must be hidden, or the fitting would not have been tested.
        QVERIFY(shown < weeks->model()->columnCount());
        // No wider than its columns, give or take a scroll bar's room.
        QVERIFY2(weeks->width() <= width + 2 * weeks->frameWidth() + 24, qPrintable(QString::number(weeks->width())));
    }

    // The deviation charts' left axis spans their values, negatives too, with
    // the zero line drawn; every other chart keeps its fixed range.
    void deviationChartsFollowTheirValues() {
        for (const TChartDecl& decl : Outputs().charts) {
            // Built from the catalogue entry alone, without a main window, so the data can be
            // chosen freely.
            TChartView view(decl);
            view.resize(600, 400);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            std::map<std::string, TChartSeries> series;
            bool first = true;
            for (const TSeriesDecl* s : Outputs().SeriesOf(decl.name)) {
                // The first series goes down to -0.6 and the others reach 0.4, so a chart with
                // several series has values on both sides of zero.
                series[s->name].AddXY(10, first ? -0.6 : 0.4, "10");
                series[s->name].AddXY(12, 0.2, "12");
                first = false;
            }
            view.ShowData(decl.titles, series);
            QApplication::processEvents();
            const double min = view.YAxis()->min(), max = view.YAxis()->max();
            const QString what = QString::fromStdString(decl.name) + QStringLiteral(" %1..%2").arg(min).arg(max);
            if (decl.name == "Chart5" || decl.name == "Chart6") {
                // The axis must take in the values from -0.6 to 0.4 and still end inside -2 to 2.
                // The outer limits show that it follows the data instead of standing at some wide
                // fixed range.
                QVERIFY2(min <= -0.6 && min > -2 && max >= 0.4 && max < 2, qPrintable(what));
                QVERIFY2(view.ShowsZeroLine(), qPrintable(what));
            } else if (decl.fixedYRange) {
                // Compared exactly, because these ends are taken over from the catalogue and not
                // calculated from the values.
                QVERIFY2(min == decl.fixedYRange->first && max == decl.fixedYRange->second, qPrintable(what));
                QVERIFY(!view.ShowsZeroLine());
            }
        }
    }
};

int main(int argc, char* argv[]) {
    // The tests write settings: they go to a folder of their own.
    QTemporaryDir config;
    // Set before QApplication and the first QSettings, so that the paths point to the temporary
    // folder. The folder is declared first and so outlives the application and all windows.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Qt picks its platform when QApplication is created, so this has to come earlier. A value set
    // from outside is kept, which lets a developer watch the tests on a real screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
