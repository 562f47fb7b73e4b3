#include "app/QtUserInterface.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

const QString kBoxTitle = QStringLiteral("hprTrevald");
// A single file this large opens slowly enough to deserve a progress dialog.
constexpr std::uintmax_t kLargeFileBytes = 20u * 1024u * 1024u;
// Many small files get the dialog once opening them has taken this long.
constexpr qint64 kProgressDelayMs = 500;

bool IsLargeFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size >= kLargeFileBytes;
}

}  // namespace

void TQtUserInterface::ShowBox(int icon, const std::string& text, QWidget* parent, const char* kind) {
    if (unattended_) {
        std::fprintf(stderr, "%s: %s\n", kind, text.c_str());
        return;
    }
    // The box needs the arrow even while an operation holds the wait cursor.
    if (busyDepth_ > 0) QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), kBoxTitle, QString::fromStdString(text), QMessageBox::Ok,
                    parent);
    box.exec();
    if (busyDepth_ > 0) QApplication::restoreOverrideCursor();
}

// Plain messages are centred on the screen, so the box gets no parent.
void TQtUserInterface::ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text, nullptr, "message"); }

void TQtUserInterface::ShowWarning(const std::string& text) {
    ShowBox(QMessageBox::Warning, text, window_, "warning");
}

void TQtUserInterface::ShowError(const std::string& text) { ShowBox(QMessageBox::Critical, text, window_, "error"); }

void TQtUserInterface::ShowDialog(const std::string& text) { ShowBox(QMessageBox::Critical, text, window_, "dialog"); }

void TQtUserInterface::SetBusy(bool busy) {
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

void TQtUserInterface::Progress(int index, int count, const std::string& path) {
    if (unattended_) return;
    const bool large = IsLargeFile(path);
    if (!progress_) {
        // A few small files open in a blink: the wait cursor says enough.
        if (count < 2 && !large) return;
        progress_ = new QProgressDialog(window_);
        progress_->setWindowTitle(kBoxTitle);
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setCancelButton(nullptr);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setRange(0, count);
        progressClock_.start();
    }
    progress_->setLabelText(QStringLiteral("%1 (%2/%3)")
                                .arg(QFileInfo(QString::fromStdString(path)).fileName())
                                .arg(index + 1)
                                .arg(count));
    progress_->setValue(index);
    // The open blocks the event loop, so the dialog is shown and painted here;
    // user input waits until the open has ended.
    if (!progress_->isVisible() && (large || progressClock_.elapsed() >= kProgressDelayMs)) progress_->show();
    if (progress_->isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TQtUserInterface::EndProgress() { delete progress_.data(); }
