// The desktop program: the main window, the download window hidden until
// asked for, and the message loop.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include "Version.h"
#include "app/MainFormTrevald.h"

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

int main(int argc, char* argv[]) {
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
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Production files to open at start."),
                                 QStringLiteral("[files...]"));
    // For screenshots and smoke runs: calculate after opening, save every page, quit.
    QCommandLineOption calculate(QStringLiteral("calculate"));
    QCommandLineOption screenshotDir(QStringLiteral("screenshot-dir"), QString(), QStringLiteral("folder"));
    calculate.setFlags(QCommandLineOption::HiddenFromHelp);
    screenshotDir.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(calculate);
    parser.addOption(screenshotDir);
    parser.process(app);

    TfrmMainFormTrevald window;
#ifdef HPR_HAS_DOWNLOAD_WINDOW
    TForm1 downloadWindow(&window);  // hidden until Button1 asks for it
    window.SetDownloadWindow(&downloadWindow);
#endif
    const QString pictures = parser.value(screenshotDir);
    if (!pictures.isEmpty()) window.UserInterface().SetUnattended(true);
    window.show();

    const QStringList files = parser.positionalArguments();
    const bool runCalculation = parser.isSet(calculate);
    QTimer::singleShot(0, &window, [&] {
        window.OpenFiles(files);
        if (runCalculation) window.RunCalculation();
        if (!pictures.isEmpty()) QApplication::exit(window.SavePagePictures(pictures) ? 0 : 1);
    });
    return QApplication::exec();
}
