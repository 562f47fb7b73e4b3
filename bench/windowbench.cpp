// The main window offscreen, as a user takes in a fleet's season:
//   hprwindowbench [--report FILE.pdf] FILE...
// opens the files (timing the longest the window went without painting),
// runs the calculation, shows every page, writes the report. Prints one JSON
// line: wall-clock seconds of each step, the page slowest to show, the
// report's size and the peak resident memory before and after the report.
//
// "Run calculation" is measured against the calculation alone on the same
// workspace: the rest is what the window adds to it.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "JsonText.h"
#include "app/MainWindow.h"

namespace {

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) * 1e-9; }

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory now.
long ResidentKb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The window painted now, as a screen would show it.
void Paint(QWidget& window) {
    QApplication::processEvents();
    window.repaint();
}

std::string JsonText(const QString& s) { return ::JsonText(s.toStdString()); }

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's stored settings and recent files stay untouched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    QString report;
    if (args.size() >= 2 && args[0] == QStringLiteral("--report")) {
        report = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: hprwindowbench [--report FILE.pdf] FILE...\n");
        return 2;
    }

    TfrmMainFormTrevald window;
    window.UseSettings({});
    window.resize(1366, 740);
    window.show();
    Paint(window);

    // The longest the user-interface thread went without taking its events
    // while the files were read: the window repaints on each.
    QElapsedTimer sinceTick;
    double longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (ticks++ > 0) longestGap = std::max(longestGap, Seconds(sinceTick));
        sinceTick.start();
    });
    // A box would wait for a user: it is answered and counted.
    int boxes = 0;
    QTimer boxCloser;
    boxCloser.setInterval(200);
    QObject::connect(&boxCloser, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "box: %s\n", box->text().toStdString().c_str());
            ++boxes;
            box->accept();
        }
    });
    boxCloser.start();

    QElapsedTimer t;
    t.start();
    ticker.start();
    window.OpenFiles(args);
    ticker.stop();
    Paint(window);
    const double open = Seconds(t);
    const long openPeak = PeakKb(), openResident = ResidentKb();
    TWorkspace& ws = window.Workspace();
    const long long stems = static_cast<long long>(ws.hprData.stem.size());

    // The calculation alone, before and after "Run calculation" (the first
    // run of a process is the slower): the faster of the two.
    const auto calculate = [&ws, &t] {
        t.start();
        ws.bttnCalculateClick();
        return Seconds(t);
    };
    double calcAlone = calculate();

    // The page the window shows after an open of stems: the scatter diagram.
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    t.start();
    window.RunCalculation();
    Paint(window);
    const double calcShown = Seconds(t);
    const long calcResident = ResidentKb();
    calcAlone = std::min(calcAlone, calculate());

    double slowestPage = 0, pagesTotal = 0;
    QString slowestName;
    std::string pageSeconds;  // every page's, as a JSON object
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i) || i == pages->currentIndex()) continue;
        t.start();
        pages->setCurrentIndex(i);
        Paint(window);
        const double s = Seconds(t);
        pagesTotal += s;
        pageSeconds += (pageSeconds.empty() ? "" : ", ") + JsonText(pages->widget(i)->objectName()) + ": " +
                       std::to_string(s).substr(0, 5);
        if (s > slowestPage) {
            slowestPage = s;
            slowestName = pages->widget(i)->objectName();
        }
    }
    pages->setCurrentIndex(0);
    Paint(window);
    const long peakWindow = PeakKb(), pagesResident = ResidentKb();

    double reportSeconds = 0;
    long long reportBytes = 0;
    QString error = QString::fromStdString(ws.lastError);
    if (!report.isEmpty() && error.isEmpty()) {
        t.start();
        error = window.ExportReport(report);
        reportSeconds = Seconds(t);
        reportBytes = QFileInfo(report).size();
    }

    std::printf("{\"stems\": %lld, \"open\": %.3f, \"open_longest_gap\": %.3f, \"calc_alone\": %.3f, "
                "\"calc_shown\": %.3f, \"pages\": %.3f, \"slowest_page\": %.3f, \"slowest_page_name\": %s, "
                "\"page_seconds\": {%s}, \"report\": %.3f, \"report_bytes\": %lld, \"boxes\": %d, "
                "\"open_peak_kb\": %ld, \"open_resident_kb\": %ld, \"calc_resident_kb\": %ld, "
                "\"pages_resident_kb\": %ld, \"window_peak_kb\": %ld, \"maxrss_kb\": %ld, \"error\": %s}\n",
                stems, open, longestGap, calcAlone, calcShown, pagesTotal, slowestPage,
                JsonText(slowestName).c_str(), pageSeconds.c_str(), reportSeconds, reportBytes, boxes, openPeak,
                openResident, calcResident, pagesResident, peakWindow, PeakKb(), JsonText(error).c_str());
    std::fflush(stdout);
    return error.isEmpty() ? 0 : 1;
}
