#pragma once
// How the core reaches the user: the windows show boxes, the command-line
// tool and the tests collect the texts.

#include <string>
#include <vector>

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    virtual void ShowMessage(const std::string& text) = 0;  // plain box, OK button, centred
    virtual void ShowWarning(const std::string& text) = 0;  // warning box, OK button
    virtual void ShowError(const std::string& text) = 0;    // the standard error box
    virtual void ShowDialog(const std::string& text) = 0;   // modal error dialog, OK button
    // Wait cursor on or off around long operations.
    virtual void SetBusy(bool /*busy*/) {}
    // Progress while files are opened: file `index` (0-based) of `count` is next.
    virtual void Progress(int /*index*/, int /*count*/, const std::string& /*path*/) {}
    // How far the file read in turn has come, in whole percent, rising to
    // 100; from the threads that read it.
    virtual void FileProgress(int /*percent*/) {}
    // True once the user asked an open to stop; it stops before the next file.
    virtual bool CancelRequested() { return false; }
};

// The wait cursor for one scope, off again however the scope ends.
class TBusyScope {
public:
    explicit TBusyScope(IUserInterface& ui, bool busy = true) : ui_(ui), busy_(busy) {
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

struct TUserMessage {
    std::string kind;  // "message", "warning", "error", "dialog"
    std::string text;
};

// Collects every text in order instead of showing it.
class TCollectingUserInterface : public IUserInterface {
public:
    void ShowMessage(const std::string& text) override { messages.push_back({"message", text}); }
    void ShowWarning(const std::string& text) override { messages.push_back({"warning", text}); }
    void ShowError(const std::string& text) override { messages.push_back({"error", text}); }
    void ShowDialog(const std::string& text) override { messages.push_back({"dialog", text}); }

    std::vector<TUserMessage> messages;
};
