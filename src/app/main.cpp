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
#include "app/MainWindow.h"
#include "app/Report.h"

#include "app/DownloadWindow.h"
#include "app/Language.h"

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

// Help and version are printed without a window, so without a display too.
bool AsksHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

struct TOptions {
    QCommandLineOption calculate{QStringLiteral("calculate")};
    QCommandLineOption screenshotDir{QStringLiteral("screenshot-dir"), QString(), QStringLiteral("folder")};
    QCommandLineOption lang{QStringLiteral("lang"),
                            QStringLiteral("The interface language for this run: en (English) or default (the "
                                           "program's own texts); else the one chosen on the Settings page."),
                            QStringLiteral("language")};
    QCommandLineOption report{QStringLiteral("report"),
                              QStringLiteral("Opens the files, runs the calculation, writes a PDF report and quits."),
                              QStringLiteral("file.pdf")};
};

void SetUpParser(QCommandLineParser& parser, TOptions& options) {
    QCoreApplication::setApplicationName(QStringLiteral("hprTrevald"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HPRTREVALD_VERSION));
    parser.setApplicationDescription(QStringLiteral("Analyses harvester production files (hpr)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Production (hpr) and control-measurement (hqc) files to open at start."),
                                 QStringLiteral("[files...]"));
    // For screenshots and smoke runs: calculate after opening, save every page, quit.
    options.calculate.setFlags(QCommandLineOption::HiddenFromHelp);
    options.screenshotDir.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(options.calculate);
    parser.addOption(options.screenshotDir);
    parser.addOption(options.report);
    parser.addOption(options.lang);
}

// Opens the files, calculates and writes the report; the error that stopped
// it, empty when the report was written.
QString WriteReportOf(TfrmMainFormTrevald& window, const QStringList& files, const QString& path) {
    if (files.isEmpty()) return QStringLiteral("no files given for the report");
    window.UserInterface().SetUnattended(true);
    window.OpenFiles(files);
    const TWorkspace& ws = window.Workspace();
    if (!ws.lastError.empty()) return QString::fromStdString(ws.lastError);
    if (ws.openedFiles.empty()) return QStringLiteral("none of the files could be read");
    window.RunCalculation();
    if (!ws.lastError.empty()) return QString::fromStdString(ws.lastError);
    return window.ExportReport(path);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AsksHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        TOptions options;
        SetUpParser(parser, options);
        parser.process(core);  // prints and exits
        return 0;
    }
    ChooseOffscreenForReport(argc, argv);
    QApplication app(argc, argv);
    // Every window shows the program icon; the desktop entry ties the running
    // program to its menu entry and icon.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("hprtrevald"));

    QCommandLineParser parser;
    TOptions options;
    SetUpParser(parser, options);
    parser.process(app);
    const QCommandLineOption& report = options.report;
    const QCommandLineOption& calculate = options.calculate;
    const QCommandLineOption& screenshotDir = options.screenshotDir;

    QString language = StoredLanguage();
    if (parser.isSet(options.lang)) {
        language = LanguageOfWord(parser.value(options.lang));
        if (language.isEmpty()) {
            std::cerr << "hprtrevald: --lang takes en or default, not '" << parser.value(options.lang).toStdString()
                      << "'\n";
            return 2;
        }
    }
    if (!InstallLanguage(language))
        std::cerr << "hprtrevald: the " << language.toStdString() << " translation could not be loaded\n";

    TfrmMainFormTrevald window;
    TForm1 downloadWindow(&window);  // hidden until Button1 asks for it
    window.SetDownloadWindow(&downloadWindow);
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(report)) {
        const QString error = WriteReportOf(window, files, parser.value(report));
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
