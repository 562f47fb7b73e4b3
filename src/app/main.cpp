// The desktop program: the main window, the download window hidden until
// asked for, and the message loop.

#include <cstring>
#include <iostream>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include "Version.h"
#include "app/MainFormTrevald.h"
#include "app/Report.h"

#if __has_include("app/ftpLoaderForm.h")
#include "app/ftpLoaderForm.h"
#define HPR_HAS_DOWNLOAD_WINDOW 1
#endif

// The icon in every size the resources hold (one folder per size).
static QIcon ProgramIcon() {
    QIcon icon;
    for (const QString& size : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs))
        icon.addFile(QStringLiteral(":/icons/%1/hprtrevald.png").arg(size));
    return icon;
}

namespace {

// A report needs no screen: without a platform chosen it runs offscreen.
void ChooseOffscreenForReport(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--report") == 0 || std::strncmp(argv[i], "--report=", 9) == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
}

}  // namespace

int main(int argc, char* argv[]) {
    ChooseOffscreenForReport(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hprTrevald"));
    QApplication::setApplicationVersion(QStringLiteral(HPRTREVALD_VERSION));
    // Every window shows the program icon; the desktop entry ties the running
    // program to its menu entry and icon.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("hprtrevald"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Analyses harvester production files (hpr)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Production (hpr) and control-measurement (hqc) files to open at start."),
                                 QStringLiteral("[files...]"));
    // For screenshots and smoke runs: calculate after opening, save every page, quit.
    QCommandLineOption calculate(QStringLiteral("calculate"));
    QCommandLineOption screenshotDir(QStringLiteral("screenshot-dir"), QString(), QStringLiteral("folder"));
    calculate.setFlags(QCommandLineOption::HiddenFromHelp);
    screenshotDir.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(calculate);
    parser.addOption(screenshotDir);
    QCommandLineOption report(QStringLiteral("report"),
                              QStringLiteral("Opens the files, runs the calculation, writes a PDF report and quits."),
                              QStringLiteral("file.pdf"));
    parser.addOption(report);
    parser.process(app);

    TfrmMainFormTrevald window;
#ifdef HPR_HAS_DOWNLOAD_WINDOW
    TForm1 downloadWindow(&window);  // hidden until Button1 asks for it
    window.SetDownloadWindow(&downloadWindow);
#endif
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(report)) {
        window.UserInterface().SetUnattended(true);
        window.OpenFiles(files);
        window.RunCalculation();
        const QString error = window.ExportReport(parser.value(report));
        if (error.isEmpty()) return 0;
        std::cerr << "hprtrevald: " << error.toStdString() << "\n";
        return 1;
    }

    const QString pictures = parser.value(screenshotDir);
    if (!pictures.isEmpty()) window.UserInterface().SetUnattended(true);
    window.show();

    const bool runCalculation = parser.isSet(calculate);
    QTimer::singleShot(0, &window, [&] {
        window.OpenFiles(files);
        if (runCalculation) window.RunCalculation();
        if (!pictures.isEmpty()) QApplication::exit(window.SavePagePictures(pictures) ? 0 : 1);
    });
    return QApplication::exec();
}
