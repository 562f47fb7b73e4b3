// What a laptop screen shows at the window's default layout: the harvester
// names in the left panel (whole in their tooltips), the machine labels of the control
// measurements' share chart, the control measurements' machine table.

#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QDir>
#include <QListWidget>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"
#include "WindowTest.h"
#include "app/ChartView.h"
#include "app/MainWindow.h"
#include "app/StringGridView.h"

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void laptopShowsNamesLabelsAndTheMachineTableWhole() {
        QSettings(QStringLiteral("Kelvra"), QStringLiteral("Lumvik")).remove(QStringLiteral("Window"));
        TfrmMainFormTrevald window;
        window.UserInterface().SetUnattended(true);
        window.resize(1366, 768 - 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.OpenFiles({RealPath("HPR_V0302_TimberMaticH_020513_20240117.hpr"),
                          RealPath("HPR_V0303_MaxiXplorer_0324_20220424.hpr"),
                          RealPath("HQC_V0201_Rottne_Forester_H70_20170505.hqc"),
                          RealPath("HQC_V0201_Vimek_ForesterH70.hqc")});
        window.RunCalculation();
        auto* pages = Child<QTabWidget>(&window, "PageControl1");
        pages->setCurrentWidget(Child<QWidget>(&window, "TabSheetHqc"));
        QApplication::processEvents();

        // A harvester name wider than the panel: its start and end, whole in its tooltip.
        auto* names = Child<QListWidget>(&window, "CheckListBoxMachineName");
        QVERIFY(names->count() > 0);
        QVERIFY(names->sizeHintForColumn(0) > names->viewport()->width());  // the case that matters
        QVERIFY(!names->horizontalScrollBar()->isVisible());
        QCOMPARE(names->textElideMode(), Qt::ElideMiddle);
        for (int i = 0; i < names->count(); ++i) QCOMPARE(names->item(i)->toolTip(), names->item(i)->text());

        // Machine names on lines under their bars, not turned upright and cut.
        auto* share = Child<TChartView>(&window, "ChartHqcShare");
        auto* axis = qobject_cast<QBarCategoryAxis*>(share->chart()->axes(Qt::Horizontal).constFirst());
        QVERIFY(axis);
        QCOMPARE(axis->labelsAngle(), 0);
        QCOMPARE(axis->categories().size(), 3);
        // Whole, on one line or on several where the bars are narrow.
        const QString labels =
            axis->categories().join(QLatin1Char('|')).replace(QStringLiteral("<br>"), QStringLiteral(" "));
        QCOMPARE(labels, QStringLiteral("Rottneindusri 75801 /|Vimek viek / T5330LS|All"));

        // The figures of the machine table without scrolling sideways (the
        // last calibration dates may need it).
        auto* machines = Child<TStringGridView>(&window, "sgHqcMachines");
        int figures = 0;
        for (int c = 0; c < machines->model()->columnCount() - 2; ++c) figures += machines->columnWidth(c);
        QVERIFY2(figures <= machines->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(figures).arg(machines->viewport()->width())));
        QCOMPARE(machines->CellText(7, 0), QStringLiteral("Within \u00b14 mm (%)"));  // whole, though shown on two lines
    }
};

WINDOW_TEST_MAIN(TestWindowFit)

#include "test_window_fit.moc"
