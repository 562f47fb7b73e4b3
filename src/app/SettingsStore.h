#pragma once
// The analysis settings that survive between runs, kept under organisation
// "Kelvra", application "Lumvik", group "Settings": the five texts, the
// profile taken when "Average" is missing, and the pine and spruce lists.

class TWorkspace;

// Reads each setting into the workspace, its default where it is missing.
void LoadSettings(TWorkspace& ws);
// Writes the current texts, verbatim.
void SaveSettings(const TWorkspace& ws);
