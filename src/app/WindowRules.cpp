/*
 * Holds independent calculations for the main window, each working from its arguments alone apart
 * from the file kinds behind the open filter. OpenDialogFilter builds a text of descriptions and
 * patterns separated by bars, the form that QtFileFilter takes apart again. DateTimeFromValue and
 * ValueFromDateTime are inverses around one base date, to the millisecond.
 */
#include "app/WindowRules.h"

#include <cctype>
#include <cmath>

#include <QFileInfo>
#include <QStringList>

#include "analysis/FileKinds.h"
#include "hpr/DatesAndRounding.h"

// Every file kind the open reads comes first, so that no chosen file is left
// out by the filter; the harvester's file types follow, each other kind's
// files after the production files'.
std::string OpenDialogFilter() {
    std::string all, allPatterns, others;
    for (const TFileKindDecl& kind : FileKinds()) {
        const std::string ext = kind.Extension();
        // Each kind adds its separator in front, so both lists start with one too many; the
        // substr(1) calls below drop it. That relies on FileKinds() not being empty.
        all += " *" + ext + " *" + ext + ".gz";
        allPatterns += ";*" + ext + ";*" + ext + ".gz";
        if (kind.kind == TFileKind::Production) continue;
        // Index 0 of the extension is its dot, so ".abc" gives "Abc". The cast to unsigned char is
        // needed because toupper is undefined for negative values.
        const std::string word = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[1]))) + ext.substr(2);
        others += word + " files (*" + ext + ")|*" + ext + ";*" + ext + ".gz|";
    }
    return "All supported files (" + all.substr(1) + ")|" + allPatterns.substr(1) + "|" +
           "Hpr-, thp-, oin-, pin-, spi-files (*.hpr;*.thp;*.oin;*.pin;*.spi)|*.hpr;*.thp;*.oin;*.pin;*.spi|" + others +
           "Stm files (*.stm)|*.stm|Apt files (*.apt)|*.apt|Pri files (*.pri)|*.pri|Alla filer (*.*)|*.*";
}

namespace {

// "Stm files (*.stm)" -> "Stm files": Qt reads the patterns from the parentheses,
// so they are written again from the pattern part.
QString WithoutPatternList(const QString& description) {
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    // Covers both no parenthesis (-1) and one at the very start (0), where cutting would leave an
    // empty description.
    if (open <= 0 || !description.trimmed().endsWith(QLatin1Char(')'))) return description.trimmed();
    return description.left(open).trimmed();
}

const QDate kDateTimeBase(1899, 12, 30);
constexpr qint64 kMsecPerDay = 86400000;

}  // namespace

QString QtFileFilter(const QString& filterText) {
    const QStringList parts = filterText.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs of description and patterns; a last description without patterns is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        filters << WithoutPatternList(parts[i]) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

int LeftChartWidth(int leftWidth, int rightWidth) {
    // The cast makes the sum a double, so it cannot overflow int. Widths 300 and 301 give 300.5,
    // rounded to 300, and 320 in all; 301 and 302 give 301.5, then 302 and 322.
    return RoundHalfEven((static_cast<double>(leftWidth) + rightWidth) / 2.0) + 20;
}

QDateTime DateTimeFromValue(double value) {
    // Floor keeps the time part from being negative before the base date: -1.25 becomes day -2 and
    // 18:00.
    double days = std::floor(value);
    qint64 msec = std::llround((value - days) * kMsecPerDay);
    // Rounding can reach a full day, which QTime cannot hold. For 1.999999999 the time rounds to
    // 86400000 ms, so the result is day 2 at 00:00.
    if (msec >= kMsecPerDay) {
        days += 1;
        msec -= kMsecPerDay;
    }
    return QDateTime(kDateTimeBase.addDays(static_cast<qint64>(days)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec)), Qt::UTC);
}

double ValueFromDateTime(const QDateTime& dateTime) {
    return static_cast<double>(kDateTimeBase.daysTo(dateTime.date())) +
           static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / kMsecPerDay;
}

QSize FitWindowSize(QSize wanted, QRect available, QSize frame) {
    const QSize room = available.size() - frame;
    // The lower bound of 1 by 1 keeps the size positive when the frame takes up the whole
    // available area. Width and height are limited separately.
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

bool WindowFillsScreen(QSize window, QSize available) {
    // Multiplying across keeps the test in whole numbers. A window 1000 wide needs more than 1200
    // available; exactly 1200 is not enough.
    return available.width() * 5 > window.width() * 6 || available.height() * 5 > window.height() * 6;
}

QString OpenCancelledStatus(const QString& file) {
    if (file.isEmpty()) return {};
    return QStringLiteral("Opening was cancelled before %1: it and the files after it were not read; "
                          "\"Run calculation\" uses the files read.")
        .arg(QFileInfo(file).fileName());
}
