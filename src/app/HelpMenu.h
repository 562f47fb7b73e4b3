#pragma once
// What the Help menu shows: the user's guide (the documents of docs/) and
// the About box's text.

#include <QString>
#include <QStringList>

class QWidget;

// The About box: program and version, licence, and the libraries with the
// versions the program runs on.
QString AboutText();

// The folder of the guide's documents: the installed one next to the
// program, else the source tree's; empty when neither is there.
QString GuideFolder();
// The guide's documents (Markdown), the user's guide first.
QStringList GuideFiles(const QString& folder);

// Shows the guide in a window of its own (objectName "frmGuide"); when no
// document is found, says where it was looked for.
void ShowGuide(QWidget* parent);
