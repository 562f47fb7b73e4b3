#pragma once
// Small rules of the main window that need no widgets: the open dialog's
// filter, the acceptance charts' widths and the date pickers' values.

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>

// The open dialog's filter, in the "description|pattern;pattern|..." form the
// program has always used.
std::string OpenDialogFilter();

// Converts "description|pattern;pattern|..." to Qt's
// "description (pattern pattern);;...". "*.*" means every file, so it becomes "*".
QString QtFileFilter(const QString& filterText);

// Width of the left-hand acceptance chart after a resize: half the room both
// charts have, rounded halves to even, plus 20.
int LeftChartWidth(int leftWidth, int rightWidth);

// Date-time values (days since 1899-12-30, time as fraction) and the pickers'
// date-times. The pickers carry the fields only (no zone, no daylight saving).
QDateTime DateTimeFromValue(double value);
double ValueFromDateTime(const QDateTime& dateTime);

// The window's size at start: `wanted` where it fits the screen's `available`
// area with `frame` (title bar and borders) around it, else as much of it as fits.
QSize FitWindowSize(QSize wanted, QRect available, QSize frame);

// Whether the window opens maximised: on a screen whose available area is
// clearly larger than the window with its frame (by a fifth in either direction).
bool WindowFillsScreen(QSize window, QSize available);

// The status line after an open cancelled before `file`; empty when `file`
// is empty.
QString OpenCancelledStatus(const QString& file);
