#pragma once
// The analysis settings that survive between runs, kept under organisation
// "Kelvra", application "Lumvik", group "Settings": every setting of the
// settings catalogue under its key, as its text.

#include <QSettings>

class TWorkspace;

// The program's settings file (the window's state, the download window's
// fields and the analysis settings), to read.
QSettings StoredSettings();

// The store, to write to: its folder (700) and file (600) are made readable by
// their owner alone first, whatever the umask (QSettings would make them as
// the umask allows), and closed to others where an earlier run left them open.
QSettings WritableSettings();

// Reads each setting into the workspace, its default where it is missing.
void LoadSettings(TWorkspace& ws);
// Writes the current texts, verbatim.
void SaveSettings(const TWorkspace& ws);
