#pragma once
// Runs a long workspace operation on a worker thread while the user-interface
// thread keeps painting: the window repaints and can be moved, but takes no
// input until the operation has ended. A progress dialog with a Cancel button
// shows once the operation has taken a moment.

#include <functional>

class QWidget;
class TQtUserInterface;

// Runs `work` on a worker thread and returns when it has ended; `work` must
// not touch widgets. Closing `window` while the work runs calls `requestStop`
// and closes the window afterwards; `takingLong` runs once the work has taken
// a moment (for a progress dialog).
void RunOffGuiThread(QWidget* window, const std::function<void()>& work, const std::function<void()>& requestStop,
                     const std::function<void()>& takingLong = {});

// The same for a workspace operation: what it shows goes through `ui`, whose
// progress dialog appears after a moment and whose Cancel stops it.
void RunOffGuiThread(QWidget* window, TQtUserInterface& ui, const std::function<void()>& work);
