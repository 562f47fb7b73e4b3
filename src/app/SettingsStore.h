#pragma once
// The analysis settings that survive between runs, kept under organisation
// "Kelvra", application "Lumvik", group "Settings": every setting of the
// settings catalogue under its key, as its text.

class TWorkspace;

// Reads each setting into the workspace, its default where it is missing.
void LoadSettings(TWorkspace& ws);
// Writes the current texts, verbatim.
void SaveSettings(const TWorkspace& ws);
