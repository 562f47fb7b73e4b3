#pragma once
// The workspace's messages as message boxes, the wait cursor during long
// operations and a progress dialog with a Cancel button while files are opened.
//
// An open runs on a worker thread (see OpenRunner). Calls that reach this
// object from there are carried to the user-interface thread: a box is shown
// there and the worker waits for its answer; progress is posted without waiting.

#include <atomic>
#include <string>

#include <QElapsedTimer>
#include <QPointer>

#include "analysis/UserInterface.h"

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

class TQtUserInterface : public IUserInterface {
public:
    void SetWindow(QWidget* window) { window_ = window; }
    // Without a user at the screen (screenshots): texts go to stderr, no boxes.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    bool Unattended() const { return unattended_; }

    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowDialog(const std::string& text) override;
    void SetBusy(bool busy) override;
    void Progress(int index, int count, const std::string& path) override;
    void FileProgress(int percent) override;
    bool CancelRequested() override { return cancelRequested_.load(); }

    // An open begins: no cancel yet, the progress clock starts.
    void BeginOpen();
    // The open has taken long enough that the progress dialog shows.
    void ShowProgress();
    // The Cancel button: the open stops before its next file.
    void RequestCancel();
    // Closes the progress dialog at the end of an open operation.
    void EndProgress();
    // The progress dialog while it exists, else null.
    QDialog* ProgressDialog() const;

private:
    void ShowBox(int icon, const std::string& text, bool centredOnScreen, const char* kind);
    void ShowBoxHere(int icon, const QString& text, bool centredOnScreen);
    void UpdateProgress(int index, int count, const QString& path, bool large);
    void UpdateFileProgress(int percent);
    void EnsureProgressDialog();

    QPointer<QWidget> window_;
    QPointer<QDialog> progress_;
    QPointer<QLabel> progressLabel_;
    QPointer<QProgressBar> progressBar_;
    QElapsedTimer progressClock_;
    std::atomic<bool> cancelRequested_{false};
    bool progressWanted_ = false;  // shown once no box stands in front of it
    int boxesOpen_ = 0;
    int progressIndex_ = 0;  // the file being read: the bar counts 100 steps a file
    int busyDepth_ = 0;
    bool unattended_ = false;
};
