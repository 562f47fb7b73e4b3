#pragma once
// The workspace's messages as message boxes, the wait cursor during long
// operations and a progress dialog while many or large files are opened.

#include <QElapsedTimer>
#include <QPointer>

#include "analysis/UserInterface.h"

class QProgressDialog;
class QWidget;

class TQtUserInterface : public IUserInterface {
public:
    void SetWindow(QWidget* window) { window_ = window; }
    // Without a user at the screen (screenshots): texts go to stderr, no boxes.
    void SetUnattended(bool unattended) { unattended_ = unattended; }

    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowDialog(const std::string& text) override;
    void SetBusy(bool busy) override;
    void Progress(int index, int count, const std::string& path) override;
    // Closes the progress dialog at the end of an open operation.
    void EndProgress();

private:
    void ShowBox(int icon, const std::string& text, QWidget* parent, const char* kind);

    QPointer<QWidget> window_;
    QPointer<QProgressDialog> progress_;
    QElapsedTimer progressClock_;
    int busyDepth_ = 0;
    bool unattended_ = false;
};

// Wait cursor for one scope.
class TBusyScope {
public:
    TBusyScope(IUserInterface& ui, bool busy) : ui_(ui), busy_(busy) {
        if (busy_) ui_.SetBusy(true);
    }
    ~TBusyScope() {
        if (busy_) ui_.SetBusy(false);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    IUserInterface& ui_;
    bool busy_;
};
