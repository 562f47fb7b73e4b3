/*
 * Shows a modal dialog that gathers the settings of a download, runs it off the window's thread
 * and displays its log. The constructor builds the widgets first and then fills them from the
 * stored settings; closing the dialog writes them back under the same keys. On a click the widget
 * values are copied into a parameter struct, so the run reads that copy and not the widgets. While
 * it runs, a listener brings its messages and log lines back to the window's thread. The end
 * result, log and error alike, is shown once the run has returned.
 */
#include "app/DownloadWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "analysis/FileKinds.h"
#include "analysis/Translation.h"
#include "app/OpenRunner.h"
#include "app/SettingsStore.h"
#include "download/DownloadFun.h"
#include "download/FtpDownload.h"
#include "download/ProtectedPassword.h"
#include "hpr/DatesAndRounding.h"

namespace {

// Number of machine entries kept between sessions, as Machine1 to Machine20. A run takes every
// line of the memo, also those past the twentieth.
constexpr int kMachineLines = 20;
// Bytes to whole megabytes: 1073741824 >> 20 gives 1024. Used where the store holds no positive
// number.
constexpr int kDefaultMaxUnpackedMB = static_cast<int>(TUnpackLimits{}.maxBytes >> 20);

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The date alone, with no time of day passed on.
double DateValue(const QDate& d) { return EncodeDateTime(d.year(), d.month(), d.day()); }

// Blank lines are kept, so an entry's index is its line in the memo; an empty memo gives one empty
// string, not an empty list.
QStringList Lines(const QPlainTextEdit* memo) { return memo->toPlainText().split(QLatin1Char('\n')); }

}  // namespace

// The run's way back into the window. The run works on a thread of its own
// while the window keeps painting; boxes and the log are shown on the
// window's thread: a box holds the run until it is answered, a log line not.
class TFormListener : public IDownloadListener {
public:
    explicit TFormListener(TForm1& form) : form_(form) {}

    // Called from the run's thread only: a blocking queued call made on the window's own thread
    // would deadlock. The text can be captured by reference because the caller stands still until
    // the box is closed.
    void ShowMessage(const std::string& text) override {
        QMetaObject::invokeMethod(
            &form_, [this, &text] { ShowBox(Q(text)); }, Qt::BlockingQueuedConnection);
    }

    // The lines are converted and captured by value before queueing, since the run goes on at once
    // and may change its list before the window gets to show it.
    void LogChanged(const std::vector<std::string>& lines) override {
        QStringList text;
        for (const auto& line : lines) text << Q(line);
        QMetaObject::invokeMethod(&form_, [this, text] { ShowLog(text); }, Qt::QueuedConnection);
    }

    // Touches no widget, so it is answered directly on the calling thread.
    std::string NowText() override {
        return S(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    }

    // Replaces the whole text instead of appending, so each call must bring the complete log.
    // Setting the text loses the scroll position; moving to the maximum keeps the newest line in
    // view. Must run on the window's thread.
    void ShowLog(const QStringList& text) {
        form_.MemoLogg->setPlainText(text.join(QLatin1Char('\n')));
        form_.MemoLogg->verticalScrollBar()->setValue(form_.MemoLogg->verticalScrollBar()->maximum());
    }

private:
    void ShowBox(const QString& text) {
        // Plain box with OK, centred on the screen; owned by the window so that
        // a window manager keeps it in front of it.
        QMessageBox box(QMessageBox::NoIcon, form_.windowTitle(), text, QMessageBox::Ok, &form_);
        // Before it is shown the box has no final size, and the centring below needs its width and
        // height. A 300 x 120 box is moved 150 left and 60 up from the screen's centre.
        box.adjustSize();
        if (QScreen* screen = form_.screen())
            box.move(screen->availableGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
        // Returns only when the box is answered, which is what releases the waiting run.
        box.exec();
    }

    TForm1& form_;
};

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QCoreApplication::translate("hpr", "Ned-laddning av hpr från Verdalo_FTP"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    BuildLayout();
    resize(560, 372);

    // The dates are not stored: each new window offers the last two weeks. Opened on the 20th, the
    // range starts on the 6th.
    const QDate today = QDate::currentDate();
    DatePickEnd->setDate(today);
    DatePickStart->setDate(today.addDays(-14));
    RestoreSettings();
}

// Creates the widgets before the labels, because a label takes its field as buddy. Has to run
// before anything reads or fills a field.
void TForm1::BuildLayout() {
    // Returns the plain QWidget pointer, so callers cast back to the type they have just created.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QCoreApplication::translate("hpr", text), this);  // the interface language
        l->setBuddy(buddy);
        return l;
    };

    // The Tab key follows the order of creation, so moving these lines changes it even if the
    // layout stays the same.
    edtFtpServer = static_cast<QLineEdit*>(named(new QLineEdit(this), "edtFtpServer"));
    edtFtpServer->setToolTip(QStringLiteral("host or host:port"));
    edtPassword = static_cast<QLineEdit*>(named(new QLineEdit(this), "edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtUserName = static_cast<QLineEdit*>(named(new QLineEdit(this), "edtUserName"));
    edtDestination = static_cast<QLineEdit*>(named(new QLineEdit(this), "edtDestination"));
    Button3 = static_cast<QPushButton*>(named(new QPushButton(QCoreApplication::translate("hpr", "Välj mapp ..."), this), "Button3"));
    cmbbxFileType = static_cast<QComboBox*>(named(new QComboBox(this), "cmbbxFileType"));
    // A type outside the list may be typed. It is used for the run as written but not added to the
    // choices.
    cmbbxFileType->setEditable(true);
    cmbbxFileType->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& choice : FileTypeChoices(FileKindTypes())) cmbbxFileType->addItem(Q(choice));
    cmbbxFileType->setCurrentText(QStringLiteral("hpr"));
    // Pointers to the members, so that the loop assigns the members themselves and not copies of
    // them.
    for (QDateEdit** pick : {&DatePickStart, &DatePickEnd}) {
        *pick = new QDateEdit(this);
        (*pick)->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        (*pick)->setCalendarPopup(true);
    }
    named(DatePickStart, "DatePickStart");
    named(DatePickEnd, "DatePickEnd");
    chkbxRequireEncryption = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("Require encrypted connection"), this), "chkbxRequireEncryption"));
    chkbxSkipExisting = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("Skip files already unpacked"), this), "chkbxSkipExisting"));
    chkbxSkipExisting->setToolTip(
        QStringLiteral("A file whose unpacked copy exists, modified no earlier than the server's, is not fetched again"));
    spnMaxUnpackedMB = static_cast<QSpinBox*>(named(new QSpinBox(this), "spnMaxUnpackedMB"));
    // At least 1, so the limit can't be set to zero; at most 1048576 MB, which is 2^40 bytes and
    // needs 64 bits when converted for the run.
    spnMaxUnpackedMB->setRange(1, 1024 * 1024);
    spnMaxUnpackedMB->setSuffix(QStringLiteral(" MB"));
    MemoSdcGpx = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), "MemoSdcGpx"));
    MemoSdcGpx->setToolTip(QCoreApplication::translate("hpr", "Enbart fyra siffro, t.ex. 1234"));
    MemoSdcGpx->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLogg = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), "MemoLogg"));
    MemoLogg->setReadOnly(true);
    MemoLogg->setLineWrapMode(QPlainTextEdit::NoWrap);
    Button1 = static_cast<QPushButton*>(named(new QPushButton(QCoreApplication::translate("hpr", "Ladda ner filer"), this), "Button1"));

    auto* fields = new QVBoxLayout;
    fields->addWidget(label("FTP-server:", edtFtpServer));
    fields->addWidget(edtFtpServer);
    fields->addWidget(label(TrMark("hpr", "Lösenord:"), edtPassword));
    fields->addWidget(edtPassword);
    fields->addWidget(label(TrMark("hpr", "Användarnamn:"), edtUserName));
    fields->addWidget(edtUserName);
    fields->addWidget(label(TrMark("hpr", "Destination (mapp):"), edtDestination));
    fields->addWidget(edtDestination);
    fields->addWidget(Button3);
    fields->addWidget(label(TrMark("hpr", "Filtyper:"), cmbbxFileType));
    fields->addWidget(cmbbxFileType);
    fields->addWidget(label(TrMark("hpr", "Startdatum:"), DatePickStart));
    fields->addWidget(DatePickStart);
    fields->addWidget(label(TrMark("hpr", "Slutdatum:"), DatePickEnd));
    fields->addWidget(DatePickEnd);
    fields->addWidget(label("Max unpacked size:", spnMaxUnpackedMB));
    fields->addWidget(spnMaxUnpackedMB);
    fields->addWidget(chkbxRequireEncryption);
    fields->addWidget(chkbxSkipExisting);
    fields->addStretch();

    // The fields span both upper rows while the memos sit under their labels in row 1, which takes
    // the spare height. Spare width is shared 3:2:5, with the most going to the log.
    auto* grid = new QGridLayout(this);
    grid->addLayout(fields, 0, 0, 2, 1);
    grid->addWidget(label(TrMark("hpr", "Aktuella maskiner (sdcgpx);"), MemoSdcGpx), 0, 1);
    grid->addWidget(MemoSdcGpx, 1, 1);
    grid->addWidget(label(TrMark("hpr", "Logg:"), MemoLogg), 0, 2);
    grid->addWidget(MemoLogg, 1, 2);
    grid->addWidget(Button1, 2, 0, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 5);
    grid->setRowStretch(1, 1);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
}

void TForm1::RestoreSettings() {
    QSettings store = StoredSettings();
    store.beginGroup(QStringLiteral("Settings"));
    // The home folder stands in where the stored folder does not exist (the
    // first start, or a folder of another system such as "c:\\").
    const QString folder = store.value(QStringLiteral("DefaultFolder"), QStringLiteral("c:\\")).toString();
    // The check for empty is needed because QDir takes an empty path as the current folder, which
    // exists.
    edtDestination->setText(!folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath());
    // A value that cannot be opened (key lost or changed) counts as missing.
    const std::string stored = S(store.value(QStringLiteral("Password"), QStringLiteral("-")).toString());
    edtPassword->setText(Q(UnprotectPassword(stored).value_or("-")));
    edtUserName->setText(store.value(QStringLiteral("UserName"), QStringLiteral("-")).toString());
    edtFtpServer->setText(store.value(QStringLiteral("FtpServer"), QString()).toString());
    // Flags are stored as text; anything but "1" reads as off.
    chkbxRequireEncryption->setChecked(store.value(QStringLiteral("RequireEncryption"), QStringLiteral("0")).toString() ==
                                       QStringLiteral("1"));
    chkbxSkipExisting->setChecked(store.value(QStringLiteral("SkipExisting"), QStringLiteral("0")).toString() ==
                                  QStringLiteral("1"));
    // Missing or non-numeric text fails the conversion, and zero or less is refused too: "abc" and
    // "0" both give the default. A number above the spin box's range is cut to its maximum, so
    // 2000000 becomes 1048576.
    bool sizeOk = false;
    const int maxMB = store.value(QStringLiteral("MaxUnpackedMB"), QString()).toString().toInt(&sizeOk);
    spnMaxUnpackedMB->setValue(sizeOk && maxMB > 0 ? maxMB : kDefaultMaxUnpackedMB);
    // Missing entries become blank lines, so Machine3 returns to the third line even if Machine2
    // is empty.
    QStringList machines;
    for (int k = 1; k <= kMachineLines; ++k)
        machines << store.value(QStringLiteral("Machine%1").arg(k), QString()).toString();
    MemoSdcGpx->setPlainText(machines.join(QLatin1Char('\n')));
}

// Keys and text formats must match those in RestoreSettings. The dates and the file type are left
// out on purpose of a fresh start, being set anew when the window is built.
void TForm1::SaveSettings() {
    QSettings store = WritableSettings();
    store.beginGroup(QStringLiteral("Settings"));
    store.setValue(QStringLiteral("DefaultFolder"), edtDestination->text());
    // Only the password is inside the try, so a failure here still lets the settings after it be
    // saved.
    try {
        store.setValue(QStringLiteral("Password"), Q(ProtectPassword(S(edtPassword->text()))));
    } catch (const EPasswordProtectionError&) {
        // Never written in clear: the stored value stays as it was.
    }
    store.setValue(QStringLiteral("UserName"), edtUserName->text());
    store.setValue(QStringLiteral("FtpServer"), edtFtpServer->text().trimmed());
    store.setValue(QStringLiteral("RequireEncryption"),
                   chkbxRequireEncryption->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    store.setValue(QStringLiteral("SkipExisting"), chkbxSkipExisting->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    store.setValue(QStringLiteral("MaxUnpackedMB"), QString::number(spnMaxUnpackedMB->value()));
    // Writes all twenty keys each time: with three lines in the memo, Machine4 to Machine20 are
    // blanked. Otherwise machines deleted from the memo would return at the next start.
    const QStringList lines = Lines(MemoSdcGpx);
    for (int k = 1; k <= kMachineLines; ++k)
        store.setValue(QStringLiteral("Machine%1").arg(k), k <= lines.size() ? lines[k - 1] : QString());
}

// QDialog sends accept, reject and the close button through here, so the settings are saved
// however the dialog ends.
void TForm1::done(int result) {
    SaveSettings();
    QDialog::done(result);
}

void TForm1::Button3Click() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select directory "), edtDestination->text());
    // A cancelled choice gives an empty string and leaves the folder as it was.
    if (!folder.isEmpty()) edtDestination->setText(folder);
}

// Events are still handled during the run, so a second click can arrive before this call has
// ended; running_ turns it away.
void TForm1::Button1Click() {
    if (running_) return;
    running_ = true;
    TDownloadParams p;
    p.FtpServer = S(edtFtpServer->text().trimmed());
    p.UserName = S(edtUserName->text());
    p.Password = S(edtPassword->text());
    p.Destination = S(edtDestination->text());
    p.DatePickStart = DateValue(DatePickStart->date());
    p.DatePickEnd = DateValue(DatePickEnd->date());
    p.FileType = S(cmbbxFileType->currentText());
    p.KindTypes = FileKindTypes();
    for (const QString& line : Lines(MemoSdcGpx)) p.Machines.push_back(S(line));
    p.Connection.requireEncryption = chkbxRequireEncryption->isChecked();
    // Widened before the shift: 2048 MB is 2147483648 bytes, one more than a 32-bit int holds.
    p.Unpack.maxBytes = static_cast<uint64_t>(spnMaxUnpackedMB->value()) << 20;
    p.SkipExisting = chkbxSkipExisting->isChecked();

    TFormListener listener(*this);
    // The run uses p, listener and result by reference, and they live in this call's frame, so the
    // call below must not return before the run has ended.
    TDownloadResult result;
    // The download has no stop of its own: a close waits for the run's end.
    RunOffGuiThread(this, [&] { result = DownloadFiles(p, listener); }, [] {});
    // Back on the window's thread, so the log is set directly. It replaces what the listener
    // showed during the run.
    QStringList log;
    for (const auto& line : result.MemoLogg) log << Q(line);
    listener.ShowLog(log);
    running_ = false;
    // An error already shown during the run gets no second box.
    if (result.error && !result.errorShown) QMessageBox::critical(this, windowTitle(), Q(*result.error));
}
