/*
 * Drives a real main window with mouse and key events and compares its widgets with the data in
 * window.Workspace(). A test normally gets a window from ShownWindow, loads files with Open, and
 * then clicks or checks through helpers that look controls up by object name. Message boxes run
 * their own event loop and block the caller, so an answerer has to exist before the action that
 * may raise one. The check functions use QCOMPARE and QFAIL, which on failure return from the
 * helper only, so the calling test carries on. WINDOW_TEST_MAIN sets the environment before
 * QApplication is built, because Qt reads the platform choice at that point.
 */
#pragma once
// What the main window's tests share: opening files into a shown window,
// finding its named controls, answering boxes by key, and comparing what the
// pages show with the workspace.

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
#include "app/LogView.h"
#include "app/MainWindow.h"
#include "app/StringGridView.h"
#include "app/UpDownControl.h"
#include "app/WindowRules.h"
#include "grid/GridOperations.h"
#include "hpr/DatesAndRounding.h"

// Each helper is used by some of the test programs only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
namespace {

const char* const kRealWithDiameters = "HPR_V0302_TimberMaticH_020513_20240117.hpr";
const char* const kRealWithoutDiameters = "HPR_V0306_TimberMaticH_021015_20241119.hpr";
const char* const kRealOtherMachine = "HPR_V0303_MaxiXplorer_0324_20220424.hpr";

QString RealPath(const char* name) { return QString::fromStdString(testsupport::RealFile(name)); }

// The list is sorted by name, so the order does not depend on the file system. A folder that is
// absent or has no match gives an empty list, not an error.
QStringList SamplePaths() {
    QDir dir(QStringLiteral(HPR_SAMPLES_DIR));
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.hpr")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

template <typename T>
T* Child(QObject* window, const char* name) {
    // findChild searches all descendants and needs both the name and the type to match, so a
    // control of another class also ends in the exception. Throwing here keeps callers from
    // dereferencing null.
    auto* child = window->findChild<T*>(QLatin1String(name));
    if (!child) throw std::runtime_error(std::string("no control named ") + name);
    return child;
}

// A button's caption as shown, without its mnemonic's marker.
QString ShownText(const QAbstractButton* button) { return QString(button->text()).remove(QLatin1Char('&')); }

// Matches the caption exactly as stored, including any mnemonic marker, and looks only inside
// RadioGroup1.
QAbstractButton* RadioItem(QObject* window, const char* text) {
    for (auto* radio : Child<QGroupBox>(window, "RadioGroup1")->findChildren<QRadioButton*>())
        if (radio->text() == QLatin1String(text)) return radio;
    throw std::runtime_error(std::string("no grouping item ") + text);
}

// Answers every message box that opens while it lives, keeping what it said.
class TBoxAnswerer : public QObject {
public:
    // The timer keeps firing inside a box's nested event loop, which is how a box can be answered
    // while the code that opened it is still waiting. accept() closes the box directly, without
    // going through its buttons or the keyboard.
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
    // Set once a box has ignored the key for over two seconds; it is not cleared again, so a test
    // can check it after the action is over.
    bool hung = false;
    bool progressInFront = false;  // the progress dialog was up while a box was
    // Runs just before the key is sent, while the box is still open, so a test can inspect or
    // change things at that moment. It may be left empty.
    std::function<void()> beforeAnswer;

private:
    // Each tick handles at most one box through three stages: noticing it, pressing Enter once its
    // delay has passed, and closing it by force if the key had no effect.
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // The active modal widget may be another dialog, such as the progress dialog, with the
            // message box behind it. Searching the top-level windows still finds that box, so its
            // text is recorded and a blocked one can be detected.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        }
        if (!box) return;
        if (QDialog* progress = window_.UserInterface().ProgressDialog(); progress && progress->isVisible())
            progressInFront = true;
        // A box not seen before restarts the clock and is recorded once, although many ticks see
        // it. box_ is a QPointer and turns null when its box is deleted, so a later box at the
        // same address still counts as new.
        if (box != box_) {
            box_ = box;
            shown_.start();
            pressed_ = false;
            texts << box->text();
        }
        if (!pressed_ && shown_.elapsed() >= delayMs_) {
            if (beforeAnswer) beforeAnswer();
            // The key is sent to the window handle and not to the widget, since an event given
            // straight to the widget would bypass the modal blocking this class is meant to
            // notice.
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            pressed_ = true;
            pressedAt_.start();
            // Only the first box waits for firstDelayMs; from here on each new box is answered
            // after 100 ms.
            delayMs_ = 100;
        } else if (pressed_ && pressedAt_.elapsed() > 2000) {
            hung = true;
            // Other visible dialogs are hidden before the box is accepted, so that none of them
            // keeps blocking it and the test can run on to report the hang.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d != box) d->hide();
            box->accept();
        }
    }

    TfrmMainFormTrevald& window_;
    int delayMs_;
    QTimer timer_;
    QPointer<QMessageBox> box_;
    QElapsedTimer shown_, pressedAt_;
    bool pressed_ = false;
};

// A click on a grouping item's indicator, where a user would click.
void ClickItem(QAbstractButton* radio) {
    // Without a position the click would go to the widget's centre, which can lie outside the
    // clickable part of a radio button stretched wider than its caption.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

std::unique_ptr<TfrmMainFormTrevald> ShownWindow() {
    auto window = std::make_unique<TfrmMainFormTrevald>();
    window->show();
    // Waits until the window system has exposed the window, because simulated input and layout
    // positions are not dependable before that.
    if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("window not shown");
    return window;
}

// "Open hpr-files.." with `paths` chosen in the dialog.
void Open(TfrmMainFormTrevald& window, const QStringList& paths) {
    // The paths are captured by value, so the chooser stays usable after the caller's list is
    // gone. It has to be set before the click, which asks for the files.
    window.SetFileChooser([paths] { return std::optional<QStringList>(paths); });
    QTest::mouseClick(Child<QPushButton>(&window, "bttnOpen"), Qt::LeftButton);
}

void ShowPage(TfrmMainFormTrevald& window, const char* page) {
    auto* pages = Child<QTabWidget>(&window, "PageControl1");
    pages->setCurrentWidget(Child<QWidget>(&window, page));
    // Lets the pending show and layout events run, so that positions on the new page are valid for
    // a following click.
    QApplication::processEvents();
}

void ClickHeader(TfrmMainFormTrevald& window, const char* grid, int col) {
    TStringGridView* view = Child<TStringGridView>(&window, grid);
    // The column may be scrolled out of sight, and a click outside the viewport would miss it.
    // Scrolling comes first because the position below depends on the scroll offset.
    view->scrollTo(view->model()->index(0, col));
    QHeaderView* header = view->horizontalHeader();
    // The middle of the section keeps clear of the resize handles at its edges: a section starting
    // at 120 and 80 wide is clicked at 160.
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

QStringList Column(const TStringGridView* view, int col) {
    QStringList cells;
    // CellText counts the header as row 0 while the model's rowCount leaves it out, so three model
    // rows are read as rows 1 to 3.
    for (int row = 1; row < view->model()->rowCount() + 1; ++row) cells << view->CellText(col, row);
    return cells;
}

// Every cell the view shows is the workspace grid's cell.
void CheckGridShowsWorkspace(const TStringGridView* view, const TStringGrid& grid) {
    QCOMPARE(view->model()->columnCount(), grid.ColCount());
    // The grid's row 0 is shown as the header and is no model row: a grid of 5 rows needs 4 in the
    // model.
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
        if (!titles.SubTitle.empty()) title += QLatin1Char('\n') + QString::fromStdString(titles.SubTitle);
        QCOMPARE(chart->TitleText(), title);
        QCOMPARE(chart->BottomAxisTitle(), QString::fromStdString(titles.BottomAxisTitle));

        // Bar charts place values by category and the others by x, so each kind needs its own
        // comparison.
        if (chart->Bars()) {
            const QStringList categories = chart->Categories();
            auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).value(0));
            QVERIFY(axis);
            QCOMPARE(axis->count(), categories.size());  // no category lost as a duplicate
            double minX = INFINITY, maxX = -INFINITY;
            for (QBarSet* set : chart->Bars()->barSets()) {
                // A bar set's object name is the key of its workspace series; at() throws if there
                // is none.
                const TChartSeries& s = ws.series.at(set->objectName().toStdString());
                QCOMPARE(set->label(), QString::fromStdString(s.ShownTitle()));
                // Each set has a value for every category, even where its own series has no point.
                QCOMPARE(set->count(), categories.size());
                for (const TSeriesPoint& p : s.Points()) {
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    // The bar is found by the point's label, not by its index, since gaps shift
                    // the two against each other.
                    const qsizetype at = categories.indexOf(QString::fromStdString(p.label));
                    QVERIFY2(at >= 0, qPrintable(set->objectName() + QStringLiteral(" label ") +
                                                 QString::fromStdString(p.label)));
                    QCOMPARE(set->at(at), p.y);
                }
            }
            // Gaps in x must keep a category of their own: points from x = 3 to x = 7 need 5
            // categories, however many of them have data. Without any point minX stays above maxX
            // and the check is skipped.
            if (minX <= maxX) QCOMPARE(categories.size(), qsizetype(maxX - minX + 1));
        } else {
            for (QAbstractSeries* series : chart->chart()->series()) {
                auto* xy = qobject_cast<QXYSeries*>(series);
                QVERIFY(xy);
                const TChartSeries& s = ws.series.at(xy->objectName().toStdString());
                QCOMPARE(xy->name(), QString::fromStdString(s.ShownTitle()));
                QCOMPARE(xy->count(), qsizetype(s.Points().size()));
                // Points are compared index by index, so a changed order fails as well as a
                // changed value.
                for (size_t i = 0; i < s.Points().size(); ++i)
                    QCOMPARE(xy->at(qsizetype(i)), QPointF(s.Points()[i].x, s.Points()[i].y));
            }
        }
    }
}

bool AllSeriesEmpty(TfrmMainFormTrevald& window) {
    for (const TChartDecl& chartDecl : Outputs().charts) {
        const std::string& chartName = chartDecl.name;
        auto* chart = Child<TChartView>(&window, chartName.c_str());
        // A bar chart counts as empty when it has no categories. The loop below skips its series,
        // because the cast to QXYSeries gives null for them.
        if (chart->Bars() && !chart->Categories().isEmpty()) return false;
        for (QAbstractSeries* series : chart->chart()->series())
            if (auto* xy = qobject_cast<QXYSeries*>(series); xy && xy->count() > 0) return false;
    }
    return true;
}

}  // namespace
#pragma GCC diagnostic pop

// Every test starts as a first start: no stored settings, default locale.
inline void StartAsFirstStart() {
    // Removing a group's name deletes all keys below it. Call this before creating the window
    // under test, and only with an application object running, which the clipboard needs.
    QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).remove(QStringLiteral("Settings"));
    QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).remove(QStringLiteral("Window"));
    QLocale::setDefault(QLocale::c());
    QGuiApplication::clipboard()->clear();
}

// The tests write settings: they go to a folder of their own.
#define WINDOW_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char* argv[]) {                                                        \
        QTemporaryDir config;                                                                 \
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());                              \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
        QApplication app(argc, argv);                                                         \
        TestClass test;                                                                       \
        return QTest::qExec(&test, argc, argv);                                               \
    }
