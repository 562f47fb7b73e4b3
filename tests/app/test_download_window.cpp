// The download window driven through its named controls, offscreen: layout
// and defaults, settings round trip with the protected password, the twenty
// machine lines, a check message and runs against a loopback FTP server.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include "TestSupport.h"
#include "app/DownloadWindow.h"

#ifndef HPR_SOURCE_DIR
// Adjacent string literals join, so HPR_SAMPLES_DIR has to be a string literal itself. The macro
// is set here, ahead of the include below, so that the header can already see it.
#define HPR_SOURCE_DIR HPR_SAMPLES_DIR "/.."
#endif
#include "../download/FtpTestServer.h"

namespace {

// findChild searches the whole widget tree and matches both object name and type, so a control
// that was renamed or changed its class gives null. qFatal then ends the run with the name, which
// is why callers use the result without a check.
template <typename T>
T* Child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QLatin1String(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

// The split keeps empty parts: an empty memo gives one empty string rather than an empty list, and
// a final newline gives one extra empty entry. Tests that count lines depend on this.
QStringList MemoLines(QWidget& form, const char* name) {
    return Child<QPlainTextEdit>(form, name)->toPlainText().split(QLatin1Char('\n'));
}

// Reads the raw file instead of asking QSettings for values, so a password left under another key
// would be found too. sync() comes first so that pending changes are in the file before it is
// read.
QString IniText() {
    QSettings s(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    s.sync();
    QFile f(s.fileName());
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A key that is missing gives an invalid QVariant, which differs from a stored empty text. The
// test of the twenty lines uses that difference.
QVariant Stored(const QString& key) {
    QSettings s(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    return s.value(QStringLiteral("Settings/") + key);
}

// Runs `action`, answering every message box it opens; gives the boxes' texts.
QStringList AnswerBoxes(const std::function<void()>& action) {
    QStringList texts;
    QTimer timer;
    // A modal box runs its own event loop inside `action`, and the timer keeps firing there. The
    // text is taken before accept(), which closes the box and lets `action` go on.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->accept();
        }
    });
    // Has to start before `action`, which does not return while a box is open. Started afterwards,
    // the timer would never get its turn and the test would hang at the first box.
    timer.start(20);
    action();
    return texts;
}

// The setting "FtpServer", which a window reads when it is created.
void StoreServerAddress(const ftptest::FtpTestServer& server) {
    QSettings s(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    s.setValue(QStringLiteral("Settings/FtpServer"), QString::fromStdString(server.Address()));
}

// The test server's login, the destination and the harvester list.
void FillRunFields(QWidget& form, const std::filesystem::path& dest, const QString& machines) {
    // Name and password match those the tests build their servers with; a change on one side alone
    // turns the runs into refused logins. Setting the memo replaces the whole text, including the
    // blank lines a new window puts there.
    Child<QLineEdit>(form, "edtUserName")->setText(QStringLiteral("forest"));
    Child<QLineEdit>(form, "edtPassword")->setText(QStringLiteral("pw-1"));
    Child<QLineEdit>(form, "edtDestination")->setText(QString::fromStdString(dest.string()));
    Child<QPlainTextEdit>(form, "MemoSdcGpx")->setPlainText(machines);
}

}  // namespace

// Qt Test calls the private slots one by one, with init() before each. The tests share nothing but
// the settings folder made in main(), so values pass from one window to the next through the
// store, and a test that needs a stored value writes it before it creates the window.
class TestDownloadWindow : public QObject {
    Q_OBJECT

private slots:
    // Empties the whole store so that no test sees values another one saved. The password key is a
    // file of its own beside the settings, so clear() does not remove it.
    void init() {
        QSettings s(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
        s.clear();
    }

    void layoutAndDefaults() {
        TForm1 form;
        QCOMPARE(form.windowTitle(), QString::fromUtf8("Ned-laddning av hpr från Verdalo_FTP"));
        QCOMPARE(Child<QLineEdit>(form, "edtDestination")->text(), QDir::homePath());
        QCOMPARE(Child<QLineEdit>(form, "edtFtpServer")->text(), QString());
        QCOMPARE(Child<QLineEdit>(form, "edtPassword")->text(), QStringLiteral("-"));
        QCOMPARE(Child<QLineEdit>(form, "edtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QLineEdit>(form, "edtUserName")->text(), QStringLiteral("-"));
        QCOMPARE(Child<QPushButton>(form, "Button3")->text(), QString::fromUtf8("Välj mapp ..."));
        QCOMPARE(Child<QPushButton>(form, "Button1")->text(), QStringLiteral("Ladda ner filer"));
        auto* types = Child<QComboBox>(form, "cmbbxFileType");
        QVERIFY(types->isEditable());
        QCOMPARE(types->currentText(), QStringLiteral("hpr"));
        QStringList items;
        for (int i = 0; i < types->count(); ++i) items << types->itemText(i);
        // The order counts as well as the content: allKindsItemFetchesEveryKindOnly picks the last
        // entry by index and expects it to be the one that names both kinds.
        QCOMPARE(items, (QStringList{"hpr", "hqc", "hpr; hqc"}));
        auto* start = Child<QDateEdit>(form, "DatePickStart");
        auto* end = Child<QDateEdit>(form, "DatePickEnd");
        QCOMPARE(end->date(), QDate::currentDate());
        // The default period runs from 14 days back to today, so an end on the 20th gives a start
        // on the 6th. The run tests leave the dates alone and date their files three days back,
        // inside this period.
        QCOMPARE(start->date(), QDate::currentDate().addDays(-14));
        QCOMPARE(start->displayFormat(), QStringLiteral("yyyy/MM/dd"));
        auto* machines = Child<QPlainTextEdit>(form, "MemoSdcGpx");
        QCOMPARE(machines->toolTip(), QStringLiteral("Enbart fyra siffro, t.ex. 1234"));
        // Twenty empty entries come from a memo text of nineteen newlines, one blank line for each
        // machine that can be stored.
        QCOMPARE(MemoLines(form, "MemoSdcGpx"), QStringList(20, QString()));
        QStringList captions;
        for (auto* l : form.findChildren<QLabel*>()) captions << l->text();
        for (const char* caption : {"FTP-server:", "Lösenord:", "Användarnamn:", "Destination (mapp):", "Filtyper:", "Startdatum:",
                                    "Slutdatum:", "Aktuella maskiner (sdcgpx);", "Logg:"})
            QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
        // Button1 spans the width at the bottom.
        form.show();
        auto* button1 = Child<QPushButton>(form, "Button1");
        QVERIFY(button1->geometry().bottom() > machines->geometry().bottom());
        // The product is formed before the division: a form 801 wide gives 2403 / 4 = 600, and the
        // button must be wider than that.
        QVERIFY(button1->width() > form.width() * 3 / 4);
    }

    void settingsRoundTripWithProtectedPassword() {
        const QString password = QStringLiteral("Gr4n&Tall-secret");  // ASCII: the INI file would escape others
        testsupport::TempDir tmp;
        // The folder has to exist while both windows live, since a stored folder that is gone is
        // replaced by the home folder. That is why `tmp` is declared outside the blocks.
        const QString folder = QString::fromStdString(tmp.path().string());
        {
            TForm1 form;
            // The blanks around the address are there on purpose: the stored value and the next
            // window are expected to have it without them.
            Child<QLineEdit>(form, "edtFtpServer")->setText(QStringLiteral(" ftp.example.org:2121 "));
            Child<QLineEdit>(form, "edtPassword")->setText(password);
            Child<QLineEdit>(form, "edtUserName")->setText(QStringLiteral("skogsbolaget"));
            Child<QLineEdit>(form, "edtDestination")->setText(folder);
            Child<QPlainTextEdit>(form, "MemoSdcGpx")->setPlainText(QStringLiteral("0492\tNorra\n1234\n5678"));
            form.reject();  // the close box ends here too
        }
        // The prefix tells a protected value from one in clear, which
        // storedPasswordInClearIsReadAndThenProtected covers.
        QVERIFY(Stored(QStringLiteral("Password")).toString().startsWith(QStringLiteral("sodium:")));
        QVERIFY(!IniText().contains(password));
        QCOMPARE(Stored(QStringLiteral("FtpServer")).toString(), QStringLiteral("ftp.example.org:2121"));
        // getenv() cannot give null here, because main() sets the variable before any test runs.
        const auto key = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Kelvra" / "Lumvik.key";
        QVERIFY(std::filesystem::exists(key));
        // The mask keeps just the nine read, write and execute bits. The comparison is exact, so
        // the key file must be 0600: one more bit for group or others fails the test.
        QCOMPARE(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        {
            TForm1 again;
            QCOMPARE(Child<QLineEdit>(again, "edtFtpServer")->text(), QStringLiteral("ftp.example.org:2121"));
            QCOMPARE(Child<QLineEdit>(again, "edtPassword")->text(), password);
            QCOMPARE(Child<QLineEdit>(again, "edtUserName")->text(), QStringLiteral("skogsbolaget"));
            QCOMPARE(Child<QLineEdit>(again, "edtDestination")->text(), folder);
            // Three lines were typed, but the window fills up to twenty, so seventeen empty ones
            // follow. The tab inside the first line has to survive.
            QStringList expected = {"0492\tNorra", "1234", "5678"};
            while (expected.size() < 20) expected << QString();
            QCOMPARE(MemoLines(again, "MemoSdcGpx"), expected);
        }

        // A stored folder that does not exist (any more, or from another system) gives the home folder.
        for (const QString& gone : {folder + QStringLiteral("/gone"), QStringLiteral("c:\\")}) {
            // The temporary QSettings ends with this statement, so the value is in place before
            // the window on the next line reads it. With slash-separated paths "c:\" is just a
            // relative name that does not exist.
            QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).setValue(QStringLiteral("Settings/DefaultFolder"), gone);
            TForm1 form;
            QCOMPARE(Child<QLineEdit>(form, "edtDestination")->text(), QDir::homePath());
        }
    }

    void onlyTwentyMachineLinesAreKept() {
        QStringList lines;
        for (int k = 1; k <= 25; ++k) lines << QStringLiteral("%1").arg(1000 + k);
        {
            TForm1 form;
            Child<QPlainTextEdit>(form, "MemoSdcGpx")->setPlainText(lines.join(QLatin1Char('\n')));
            form.reject();
        }
        QCOMPARE(Stored(QStringLiteral("Machine20")).toString(), QStringLiteral("1020"));
        // Checks that the key is absent, not merely empty: the surplus lines must not be written
        // at all.
        QVERIFY(!Stored(QStringLiteral("Machine21")).isValid());
        TForm1 again;
        QCOMPARE(MemoLines(again, "MemoSdcGpx"), lines.mid(0, 20));
    }

    void storedPasswordInClearIsReadAndThenProtected() {
        {
            QSettings s(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
            // No "sodium:" prefix, so the window has to take the text as it stands. Closing that
            // window must then replace it with a protected value, without the user typing
            // anything.
            s.setValue(QStringLiteral("Settings/Password"), QStringLiteral("typed-in-clear"));
        }
        {
            TForm1 form;
            QCOMPARE(Child<QLineEdit>(form, "edtPassword")->text(), QStringLiteral("typed-in-clear"));
            form.reject();
        }
        QVERIFY(Stored(QStringLiteral("Password")).toString().startsWith(QStringLiteral("sodium:")));
        QVERIFY(!IniText().contains(QStringLiteral("typed-in-clear")));
    }

    void protectedPasswordThatCannotBeOpenedReadsAsDefault() {
        {
            QSettings s(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
            // The prefix is right but the rest cannot be opened. The field must then show the same
            // "-" as with an empty store, and not the stored text.
            s.setValue(QStringLiteral("Settings/Password"), QStringLiteral("sodium:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        }
        TForm1 form;
        QCOMPARE(Child<QLineEdit>(form, "edtPassword")->text(), QStringLiteral("-"));
    }

    void checkFailureShowsItsMessageAndLogsOnlyTheStart() {
        TForm1 form;
        // The word "Password" itself counts as no password given, so the click ends at the check,
        // before any connection is tried.
        Child<QLineEdit>(form, "edtPassword")->setText(QStringLiteral("Password"));
        const QStringList boxes = AnswerBoxes([&] { Child<QPushButton>(form, "Button1")->click(); });
        QCOMPARE(boxes, QStringList{QString::fromUtf8("Fel! Lösenord ej angivet")});
        const QStringList log = MemoLines(form, "MemoLogg");
        QCOMPARE(log.size(), 1);
        QVERIFY(log[0].startsWith(QStringLiteral("Starttid: ")));
    }

    void encryptionAndUnpackLimitAreStoredSettings() {
        {
            TForm1 form;
            QVERIFY(!Child<QCheckBox>(form, "chkbxRequireEncryption")->isChecked());
            QCOMPARE(Child<QCheckBox>(form, "chkbxRequireEncryption")->text(),
                     QStringLiteral("Require encrypted connection"));
            QCOMPARE(Child<QSpinBox>(form, "spnMaxUnpackedMB")->value(), 4096);
            Child<QCheckBox>(form, "chkbxRequireEncryption")->setChecked(true);
            Child<QSpinBox>(form, "spnMaxUnpackedMB")->setValue(100);
            form.reject();
        }
        QCOMPARE(Stored(QStringLiteral("RequireEncryption")).toString(), QStringLiteral("1"));
        QCOMPARE(Stored(QStringLiteral("MaxUnpackedMB")).toString(), QStringLiteral("100"));

        testsupport::TempDir tmp;
        // One folder can be both server root and destination here, because the run is expected to
        // end at the refused connection with no file moved.
        ftptest::FtpTestServer server(tmp.path(), "forest", "pw-1");  // offers no encryption
        {
            // Written after the first window has closed. That window saves its own address field
            // on closing and would overwrite a value stored earlier.
            QSettings s(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
            s.setValue(QStringLiteral("Settings/FtpServer"), QString::fromStdString(server.Address()));
        }
        TForm1 form;
        QVERIFY(Child<QCheckBox>(form, "chkbxRequireEncryption")->isChecked());
        QCOMPARE(Child<QSpinBox>(form, "spnMaxUnpackedMB")->value(), 100);
        Child<QLineEdit>(form, "edtUserName")->setText(QStringLiteral("forest"));
        Child<QLineEdit>(form, "edtPassword")->setText(QStringLiteral("pw-1"));
        Child<QLineEdit>(form, "edtDestination")->setText(QString::fromStdString(tmp.path().string()));
        const QStringList boxes = AnswerBoxes([&] { Child<QPushButton>(form, "Button1")->click(); });
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("offers no encrypted connection")), qPrintable(boxes[0]));
    }

    void skipExistingIsAStoredSettingOffByDefault() {
        {
            TForm1 form;
            auto* box = Child<QCheckBox>(form, "chkbxSkipExisting");
            QVERIFY(!box->isChecked());
            QCOMPARE(box->text(), QStringLiteral("Skip files already unpacked"));
            box->setChecked(true);
            form.reject();
        }
        QCOMPARE(Stored(QStringLiteral("SkipExisting")).toString(), QStringLiteral("1"));
        TForm1 again;
        QVERIFY(Child<QCheckBox>(again, "chkbxSkipExisting")->isChecked());
    }

    // A file that does not unpack is named with its error in the log; no box stops the run.
    void failedFileIsShownInTheLog() {
        testsupport::TempDir tmp;
        const auto root = tmp.path() / "server", dest = tmp.path() / "dest";
        std::filesystem::create_directories(dest);
        // Three days back lies inside the default period of the form. The digits and colons are no
        // date codes, so toString() copies them as they are and every file is dated at noon.
        const std::string day =
            QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd 12:00:00")).toStdString();
        ftptest::PutFile(root, "Harvester 0492/s0492_good.hpr.gz", testsupport::Gzip("hpr text"), day);
        ftptest::PutFile(root, "Harvester 0492/s0492_broken.hpr.gz", "no gzip data", day);
        ftptest::FtpTestServer server(root, "forest", "pw-1");
        StoreServerAddress(server);
        TForm1 form;
        FillRunFields(form, dest, QStringLiteral("0492"));

        const QStringList boxes = AnswerBoxes([&] { Child<QPushButton>(form, "Button1")->click(); });
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('|'))));
        const QStringList log = MemoLines(form, "MemoLogg");
        const QString failure =
            QString::fromUtf8("Misslyckad fil, hoppas över: Harvester 0492/s0492_broken.hpr.gz: Cannot unpack");
        // Compares just the start of the line, since what follows "Cannot unpack" may carry
        // details of the error.
        QVERIFY2(std::any_of(log.begin(), log.end(), [&](const QString& line) { return line.startsWith(failure); }),
                 qPrintable(log.join(QLatin1Char('\n'))));
        // The log ends with the number of failed files and then their names. With one failure that
        // makes the last two lines, which mid() cuts out.
        QCOMPARE(log.mid(log.size() - 2), QStringList{QStringLiteral("Misslyckade filer: 1")} +
                                              QStringList{QStringLiteral("Harvester 0492/s0492_broken.hpr.gz")});
        QCOMPARE(testsupport::ReadFile((dest / "s0492_good.hpr").string()), std::string("hpr text"));
    }

    // The last item, every kind the program opens, fetches each of them and nothing else.
    void allKindsItemFetchesEveryKindOnly() {
        testsupport::TempDir tmp;
        const auto root = tmp.path() / "server", dest = tmp.path() / "dest";
        std::filesystem::create_directories(dest);
        const std::string day =
            QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd 12:00:00")).toStdString();
        // "mom" is the control: it lies on the server in the same folder with the same date, so
        // its absence afterwards shows that the file type decided.
        for (const char* type : {"hpr", "hqc", "mom"})
            ftptest::PutFile(root, std::string("Harvester 0492/s0492.") + type + ".gz", testsupport::Gzip(type), day);
        ftptest::FtpTestServer server(root, "forest", "pw-1");
        StoreServerAddress(server);
        TForm1 form;
        FillRunFields(form, dest, QStringLiteral("0492"));
        auto* types = Child<QComboBox>(form, "cmbbxFileType");
        types->setCurrentIndex(types->count() - 1);

        const QStringList boxes = AnswerBoxes([&] { Child<QPushButton>(form, "Button1")->click(); });
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('|'))));
        QVERIFY(std::filesystem::exists(dest / "s0492.hpr"));
        QVERIFY(std::filesystem::exists(dest / "s0492.hqc"));
        QVERIFY(!std::filesystem::exists(dest / "s0492.mom"));
    }

    void settingsFolderIsOwnerOnlyWhateverTheUmask() {
        const auto folder = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Kelvra";
        // The folder must be created anew under the mask set below; one left from an earlier test
        // would keep the permissions it was made with.
        std::filesystem::remove_all(folder);
        // With a mask of 0 the system takes no permission bits away, so a folder made with default
        // rights would be open to everyone. An exact 0700 can then come from nothing but the
        // program's own choice.
        const mode_t old = umask(0);
        {
            TForm1 form;
            form.reject();
        }
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the open mask to the tests after it.
        umask(old);
        QCOMPARE(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_all);
    }

    void downloadFromTheConfiguredServer() {
        testsupport::TempDir tmp;
        const auto root = tmp.path() / "server", dest = tmp.path() / "dest";
        std::filesystem::create_directories(dest);
        const QDate day = QDate::currentDate().addDays(-3);
        ftptest::PutFile(root, "Harvester 0492/s0492_recent.hpr.gz", testsupport::Gzip("hpr text"),
                         day.toString(QStringLiteral("yyyy-MM-dd 12:00:00")).toStdString());
        ftptest::FtpTestServer server(root, "forest", "pw-1");
        StoreServerAddress(server);
        TForm1 form;
        // The final newline leaves a blank second line, which must not count as a machine or
        // disturb the run.
        FillRunFields(form, dest, QStringLiteral("0492\n"));

        QStringList boxes = AnswerBoxes([&] { Child<QPushButton>(form, "Button1")->click(); });
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('|'))));
        const QStringList log = MemoLines(form, "MemoLogg");
        QVERIFY(log.contains(QStringLiteral("katalog hittad: Harvester 0492")));
        QVERIFY(log.contains(QStringLiteral("Antal nedladdade filer: 1")));
        QVERIFY(log.last().startsWith(QStringLiteral("Sluttid: ")));
        QCOMPARE(testsupport::ReadFile((dest / "s0492_recent.hpr").string()), std::string("hpr text"));

        // A refused login reaches the user in the error box, without the password.
        Child<QLineEdit>(form, "edtPassword")->setText(QStringLiteral("wrong-pw"));
        // The same window runs a second time with the server still up, so the login is the one
        // thing that changed between the two runs.
        boxes = AnswerBoxes([&] { Child<QPushButton>(form, "Button1")->click(); });
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].contains(QStringLiteral("forest")));
        QVERIFY(!boxes[0].contains(QStringLiteral("wrong-pw")));
    }
};

int main(int argc, char** argv) {
    // Settings and the password key go to a folder of this run only.
    testsupport::TempDir config;
    // Has to come before QApplication and the first QSettings, which take their paths from it. The
    // last argument replaces a value already set, so the user's own settings stay untouched.
    // `config` is declared first and so is removed last.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    QApplication app(argc, argv);
    TestDownloadWindow test;
    // qExec() gives the number of failed tests, so the process ends with 0 just when all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_download_window.moc"
