/*
 * Starts the work on a thread of its own and turns a local event loop meanwhile, so the caller
 * waits while the window still paints. An event filter on the whole application drops input meant
 * for that window and turns its close into a stop request. The worker ends the loop and is joined;
 * then the filter goes and a close asked for meanwhile is carried out. The form for a workspace
 * operation wraps this between BeginOpen, which clears an earlier cancel, and EndProgress.
 */
#include "app/OpenRunner.h"

#include <thread>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/QtUserInterface.h"

namespace {

// The progress dialog appears once an operation has run this long.
constexpr int kProgressDelayMs = 500;

// Painting, moving, resizing and timers fall under the default, so the window still gets them.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

// Keeps user input away from one window while the worker runs (the window's
// data is the worker's then); other windows, the boxes and the progress
// dialog take input as usual. A close of the window becomes a stop request.
class TInputBlock : public QObject {
public:
    TInputBlock(QWidget* window, const std::function<void()>& requestStop)
        : window_(window), requestStop_(requestStop) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TInputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool CloseRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !window_ || widget->window() != window_) return false;
        if (event->type() == QEvent::Close && widget == window_) {
            closeRequested_ = true;
            if (requestStop_) requestStop_();
            event->ignore();
            return true;
        }
        return IsUserInput(event->type());
    }

private:
    QPointer<QWidget> window_;
    // A reference: the caller's function must outlive the block, as it does in RunOffGuiThread.
    const std::function<void()>& requestStop_;
    bool closeRequested_ = false;
};

}  // namespace

void RunOffGuiThread(QWidget* window, const std::function<void()>& work, const std::function<void()>& requestStop,
                     const std::function<void()>& takingLong) {
    bool closeRequested = false;
    {
        TInputBlock block(window, requestStop);
        QEventLoop loop;
        // Tied to the loop: when the work ends after 200 ms the loop is gone first, and takingLong
        // never runs.
        if (takingLong) QTimer::singleShot(kProgressDelayMs, &loop, takingLong);
        std::thread worker([&] {
            work();
            // Queued, so a quit posted before exec() starts is still handled once the loop turns.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        closeRequested = block.CloseRequested();
    }
    // Comes after the block, or the filter would take this close for another stop request.
    if (closeRequested && window) QTimer::singleShot(0, window, &QWidget::close);
}

void RunOffGuiThread(QWidget* window, TQtUserInterface& ui, const std::function<void()>& work) {
    ui.BeginOpen();
    RunOffGuiThread(
        window, work, [&ui] { ui.RequestCancel(); }, [&ui] { ui.ShowProgress(); });
    ui.EndProgress();
}
