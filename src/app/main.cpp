// The desktop program: the main window, the download window hidden until
// asked for, and the message loop.

#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include "Version.h"
#include "analysis/SettingsCatalogue.h"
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
                                           "program's own texts); else the one chosen on the Settings page (for "
                                           "--report the program's own texts)."),
                            QStringLiteral("language")};
    QCommandLineOption report{QStringLiteral("report"),
                              QStringLiteral("Opens the files, runs the calculation, writes a PDF report and quits, "
                                             "with the settings given as options and the defaults for the others "
                                             "(never the stored ones)."),
                              QStringLiteral("file.pdf")};
    // The report's settings: every setting of the catalogue but the language,
    // which --lang gives every run.
    std::vector<std::pair<const TSettingDecl*, QCommandLineOption>> settings = ReportSettingOptions();

    static std::vector<std::pair<const TSettingDecl*, QCommandLineOption>> ReportSettingOptions() {
        std::vector<std::pair<const TSettingDecl*, QCommandLineOption>> options;
        for (const TSettingDecl& s : SettingsCatalogue()) {
            const std::string name = std::string(s.option).substr(2);
            if (name == "lang") continue;
            const std::string usage = SettingUsage(s);
            std::string help = std::string("With --report: ") + s.help + ".";
            if (s.form == TSettingForm::Line) help += std::string(" Default ") + s.defaultText + ".";
            if (s.form == TSettingForm::List) help += " Repeat it for more names.";
            options.emplace_back(&s, QCommandLineOption(QString::fromStdString(name), QString::fromStdString(help),
                                                        QString::fromStdString(usage.substr(usage.find(' ') + 1))));
        }
        return options;
    }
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
    for (const auto& [setting, option] : options.settings) parser.addOption(option);
}

// The settings the options give, as texts by setting name; false with a
// message in `error` for a value a setting does not take, or for settings
// given without --report (a window's settings are its own).
bool ReportSettings(const QCommandLineParser& parser, const TOptions& options,
                    std::map<std::string, std::string>& texts, std::string& error) {
    for (const auto& [setting, option] : options.settings) {
        if (!parser.isSet(option)) continue;
        if (!parser.isSet(options.report)) {
            error = std::string(setting->option) + " is an option of --report";
            return false;
        }
        std::vector<std::string> given;
        for (const QString& value : parser.values(option)) {
            const std::optional<std::string> text = SettingFromOption(*setting, value.toStdString());
            if (!text) {
                error = SettingOptionError(*setting, value.toStdString());
                return false;
            }
            given.push_back(*text);
        }
        texts[setting->name] = setting->form == TSettingForm::List ? SettingText(given) : given.back();
    }
    return true;
}

// Opens the files, calculates and writes the report; the error that stopped
// it, empty when the report was written.
QString WriteReportOf(TfrmMainFormTrevald& window, const QStringList& files, const QString& path,
                      const std::map<std::string, std::string>& settings) {
    if (files.isEmpty()) return QStringLiteral("no files given for the report");
    window.UserInterface().SetUnattended(true);
    window.UseSettings(settings);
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

    std::map<std::string, std::string> reportSettings;
    if (std::string error; !ReportSettings(parser, options, reportSettings, error)) {
        std::cerr << "hprtrevald: " << error << "\n";
        return 2;
    }
    // A report reads no stored setting, the language included.
    const TSettingDecl& languageSetting = *FindSetting("cbxLanguage");
    QString language =
        parser.isSet(report) ? QString::fromUtf8(languageSetting.defaultText) : StoredLanguage();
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
        reportSettings[languageSetting.name] = language.toStdString();
        const QString error = WriteReportOf(window, files, parser.value(report), reportSettings);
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
