#pragma once
// The results as a PDF report on A4 landscape pages: a title page with the
// facts of the workbook's first sheet, a summary page per harvester (or
// week), one page per chart that has points (headed by its page and title,
// axes with units), then the key-figure and stem-count tables and the trend
// lines' equations. Tables print at 8 pt or more, numbers right-aligned.
// Every page carries its number; series differ by marker, dash and hatch as
// well as by colour, so that a black-and-white print still tells them apart.

#include <QString>

class TWorkspace;

// Returns an empty text when the report was written, else what went wrong.
QString WriteReport(const TWorkspace& ws, const QString& path);
