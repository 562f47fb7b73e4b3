/*
 * Supplies the About text and a window that shows the Markdown guide. ShowGuide asks GuideFolder
 * for the first folder that holds the main document, GuideFiles lists that folder's documents, and
 * the window pairs a list of them with a text view that loads the chosen one. An empty folder name
 * passes through as an empty list, which ends in the warning.
 */
#include "app/HelpMenu.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>

#include <curl/curl.h>
#include <libxml/xmlversion.h>
#include <sodium.h>
#include <zlib.h>

#include "Version.h"

namespace {

constexpr const char* kGuideName = "guide.md";

}  // namespace

QString AboutText() {
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    return QStringLiteral(
               "<h3>hprTrevald %1</h3>"
               "<p>Diameter measuring quality of harvester heads, from StanForD 2010 production and "
               "control-measurement files.</p>"
               "<p>Licence: MIT<br>Copyright © hprTrevald contributors</p>"
               "<p>Built with:<br>Qt %2 (Widgets, Charts, Svg)<br>libxml2 %3<br>zlib %4<br>libcurl %5<br>"
               "libsodium %6<br>libxlsxwriter</p>")
        .arg(QStringLiteral(HPRTREVALD_VERSION), QString::fromLatin1(qVersion()),
             QStringLiteral(LIBXML_DOTTED_VERSION), QString::fromLatin1(zlibVersion()),
             QString::fromLatin1(curl ? curl->version : "?"), QString::fromLatin1(sodium_version_string()));
}

QString GuideFolder() {
    // A folder counts only when the main document is in it, so an empty or partial installed
    // folder falls through to the second choice. The ".." is resolved before the path is returned.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/hprtrevald/docs");
    for (const QString& folder : {installed, QStringLiteral(HPR_DOCS_DIR)})
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kGuideName))) return QDir::cleanPath(folder);
    return {};
}

QStringList GuideFiles(const QString& folder) {
    if (folder.isEmpty()) return {};
    QStringList files = QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    // Sorted by name, then the main document goes first: a.md, guide.md, z.md becomes guide.md,
    // a.md, z.md. Only afterwards are the names turned into full paths, since the removal compares
    // bare names.
    if (files.removeOne(QLatin1String(kGuideName))) files.prepend(QLatin1String(kGuideName));
    for (QString& file : files) file = QDir(folder).filePath(file);
    return files;
}

void ShowGuide(QWidget* parent) {
    const QStringList files = GuideFiles(GuideFolder());
    if (files.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("hprTrevald"),
                             QStringLiteral("The user's guide was not found (looked for %1 in %2 and %3).")
                                 .arg(QLatin1String(kGuideName),
                                      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/hprtrevald/docs"),
                                      QStringLiteral(HPR_DOCS_DIR)));
        return;
    }
    // One guide window, brought to the front again at the next F1.
    if (auto* open = parent->findChild<QDialog*>(QStringLiteral("frmGuide"))) {
        // The dialog is a child of `parent` and closing it only hides it, so the search finds it
        // again by object name. `parent` must not be null.
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("frmGuide"));
    window->setWindowTitle(QStringLiteral("hprTrevald: user's guide"));
    auto* list = new QListWidget;
    auto* text = new QTextBrowser;
    text->setOpenExternalLinks(true);
    for (const QString& file : files) {
        auto* item = new QListWidgetItem(QFileInfo(file).completeBaseName(), list);
        item->setData(Qt::UserRole, file);
    }
    list->setFixedWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 16);
    // Connected before setCurrentRow below, so that selecting the first row also loads its
    // document. The item can be null when the list has no current row.
    QObject::connect(list, &QListWidget::currentItemChanged, text, [text](QListWidgetItem* item) {
        if (item) text->setSource(QUrl::fromLocalFile(item->data(Qt::UserRole).toString()), QTextDocument::MarkdownResource);
    });
    auto* layout = new QHBoxLayout(window);
    layout->addWidget(list);
    layout->addWidget(text, 1);
    list->setCurrentRow(0);
    window->resize(900, 650);
    window->show();
}
