#pragma once
// The results as an xlsx workbook: a first sheet of facts (ExportFacts.h),
// then one sheet per grid and one per chart with the x, y and label of each
// of its series, in the order of the output catalogue, each named for a
// human. The triangle sheet holds every analysed stem's triangles.

#include <string>

class TWorkspace;

// Returns an empty text when the workbook was written, else what went wrong.
std::string WriteWorkbook(const TWorkspace& ws, const std::string& path);
