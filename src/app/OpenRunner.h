#pragma once
// Runs a long workspace operation on a worker thread while the user-interface
// thread keeps painting: the window repaints and can be moved, but takes no
// input until the operation has ended. A progress dialog with a Cancel button
// shows once the operation has taken a moment.

#include <functional>

class QWidget;
class TQtUserInterface;

// Runs `work` on a worker thread and returns when it has ended. `work` must
// not touch widgets; what it shows goes through `ui`. Closing `window` while
// the work runs cancels it and closes the window afterwards.
void RunOffGuiThread(QWidget* window, TQtUserInterface& ui, const std::function<void()>& work);
