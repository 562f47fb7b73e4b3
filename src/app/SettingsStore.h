#pragma once
// The five analysis settings that survive between runs, kept as texts under
// organisation "Kelvra", application "Lumvik", group "Settings".

class TWorkspace;

// Reads each setting into the workspace, its default where it is missing.
void LoadSettings(TWorkspace& ws);
// Writes the current texts, verbatim.
void SaveSettings(const TWorkspace& ws);
