#include "app/QtUserInterface.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kBoxTitle = QStringLiteral("hprTrevald");
// A single file this large opens slowly enough to deserve the progress dialog at once.
constexpr std::uintmax_t kLargeFileBytes = 20u * 1024u * 1024u;

bool IsLargeFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size >= kLargeFileBytes;
}

bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Runs `call` on the user-interface thread and waits for it.
template <typename F>
void OnGuiThreadAndWait(F call) {
    if (OnGuiThread())
        call();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
}

// Esc and the close box ask to cancel like the button; the dialog stays until the open ends.
class TOpenProgressDialog : public QDialog {
public:
    TOpenProgressDialog(QWidget* parent, std::function<void()> cancel) : QDialog(parent), cancel_(std::move(cancel)) {}
    void reject() override { cancel_(); }

private:
    std::function<void()> cancel_;
};

// Centres a box on the screen its parent is on (or the primary one).
void CentreOnScreen(QWidget* box, QWidget* parent) {
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
}

}  // namespace

void TQtUserInterface::ShowBox(int icon, const std::string& text, bool centredOnScreen, const char* kind) {
    if (unattended_) {
        std::fprintf(stderr, "%s: %s\n", kind, text.c_str());
        return;
    }
    const QString shown = QString::fromStdString(text);
    OnGuiThreadAndWait([&] { ShowBoxHere(icon, shown, centredOnScreen); });
}

void TQtUserInterface::ShowBoxHere(int icon, const QString& text, bool centredOnScreen) {
    // No box ever waits behind the progress dialog: it steps aside while one is up.
    ++boxesOpen_;
    if (progress_ && progress_->isVisible()) {
        progress_->hide();
        progressWanted_ = true;
    }
    // The box needs the arrow even while an operation holds the wait cursor.
    if (busyDepth_ > 0) QApplication::setOverrideCursor(Qt::ArrowCursor);
    // Owned by the main window so that a window manager keeps it in front of it.
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), kBoxTitle, text, QMessageBox::Ok, window_);
    if (centredOnScreen) {
        box.adjustSize();
        CentreOnScreen(&box, window_);
    }
    QTimer::singleShot(0, &box, [&box, centredOnScreen, this] {
        if (centredOnScreen) CentreOnScreen(&box, window_);
        box.raise();
        box.activateWindow();
    });
    box.exec();
    if (busyDepth_ > 0) QApplication::restoreOverrideCursor();
    if (--boxesOpen_ == 0 && progressWanted_ && progress_) progress_->show();
}

// Plain messages are centred on the screen; the others on the main window.
void TQtUserInterface::ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text, true, "message"); }

void TQtUserInterface::ShowWarning(const std::string& text) { ShowBox(QMessageBox::Warning, text, false, "warning"); }

void TQtUserInterface::ShowError(const std::string& text) { ShowBox(QMessageBox::Critical, text, false, "error"); }

void TQtUserInterface::ShowDialog(const std::string& text) { ShowBox(QMessageBox::Critical, text, false, "dialog"); }

void TQtUserInterface::SetBusy(bool busy) {
    // An open on the worker thread is busy as a whole: the window holds the cursor.
    if (!OnGuiThread()) return;
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

void TQtUserInterface::BeginOpen() {
    cancelRequested_ = false;
    progressWanted_ = false;
    progressClock_.start();
}

void TQtUserInterface::Progress(int index, int count, const std::string& path) {
    if (unattended_) return;
    const bool large = IsLargeFile(path);
    const QString file = QString::fromStdString(path);
    if (OnGuiThread())
        UpdateProgress(index, count, file, large);
    else
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, index, count, file, large] { UpdateProgress(index, count, file, large); },
            Qt::QueuedConnection);
}

void TQtUserInterface::FileProgress(int percent) {
    if (unattended_) return;
    if (OnGuiThread())
        UpdateFileProgress(percent);
    else
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, percent] { UpdateFileProgress(percent); }, Qt::QueuedConnection);
}

void TQtUserInterface::UpdateFileProgress(int percent) {
    if (progressBar_) progressBar_->setValue(progressIndex_ * 100 + percent);
}

void TQtUserInterface::EnsureProgressDialog() {
    if (progress_) return;
    auto* dialog = new TOpenProgressDialog(window_, [this] { RequestCancel(); });
    dialog->setObjectName(QStringLiteral("OpenProgress"));
    dialog->setWindowTitle(kBoxTitle);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    progressLabel_ = new QLabel(dialog);
    progressLabel_->setMinimumWidth(360);
    progressBar_ = new QProgressBar(dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [this] { RequestCancel(); });
    layout->addWidget(progressLabel_);
    layout->addWidget(progressBar_);
    layout->addWidget(buttons);
    progress_ = dialog;
}

void TQtUserInterface::UpdateProgress(int index, int count, const QString& path, bool large) {
    if (unattended_) return;
    EnsureProgressDialog();
    if (!cancelRequested_)
        progressLabel_->setText(QStringLiteral("%1 (%2/%3)").arg(QFileInfo(path).fileName()).arg(index + 1).arg(count));
    // A hundred steps a file, which the reading of one file moves through.
    progressIndex_ = index;
    progressBar_->setRange(0, std::max(count, 1) * 100);
    progressBar_->setValue(index * 100);
    if (large) ShowProgress();
}

void TQtUserInterface::ShowProgress() {
    if (unattended_) return;
    EnsureProgressDialog();
    if (boxesOpen_ > 0) {
        progressWanted_ = true;
        return;
    }
    progress_->show();
    progress_->raise();
}

void TQtUserInterface::RequestCancel() {
    cancelRequested_ = true;
    if (progressLabel_) progressLabel_->setText(QStringLiteral("Cancelling: the files after the current one are not read"));
    if (progress_)
        if (auto* cancel = progress_->findChild<QPushButton*>()) cancel->setEnabled(false);
}

QDialog* TQtUserInterface::ProgressDialog() const { return progress_.data(); }

void TQtUserInterface::EndProgress() {
    progressWanted_ = false;
    delete progress_.data();
}
