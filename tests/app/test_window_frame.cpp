// The main window's frame: its size on the screen and remembered, the
// download window, menus, pages and keys.

#include "WindowTest.h"

// Drives the main window as a user would and checks what can be seen of it. Each test builds its
// own window with ShownWindow() and finds widgets and actions by object name, so renaming one in
// the window breaks the lookup here. Steps inside a test build on one another: the file opened
// early in the menu test feeds the recent list and the raw data copy, and quitting comes last
// because it hides the window.
class TestWindowFrame : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, not before each window, so a test that opens
    // two windows in turn keeps what the first one stored.
    void init() { StartAsFirstStart(); }

    void windowStartsWithinTheScreen() {
        // The last argument is room kept for the frame, 16 wide and 48 high. On the laptop 1366 -
        // 16 = 1350 cuts the width, while 768 - 48 = 720 leaves the height of 683 alone; with a
        // panel 704 - 48 = 656 cuts the height too.
        const std::vector<std::tuple<const char*, QRect, QSize>> cases = {
            {"fits", QRect(0, 0, 1920, 1040), QSize(1523, 683)},
            {"laptop", QRect(0, 0, 1366, 768), QSize(1350, 683)},
            {"laptop with a panel", QRect(0, 32, 1366, 704), QSize(1350, 656)},
        };
        for (const auto& [what, available, expected] : cases)
            QVERIFY2(FitWindowSize(QSize(1523, 683), available, QSize(16, 48)) == expected, what);
        auto window = ShownWindow();
        const QRect screen = window->screen()->availableGeometry();
        // The layout's minimum can be wider than a small test screen, and the window cannot shrink
        // below it, so the larger of the two is the limit.
        QVERIFY(window->width() <= std::max(screen.width(), window->minimumSizeHint().width()));
    }

    void downloadButtonShowsItsWindowModally() {
        auto window = ShownWindow();
        QDialog download;
        window->SetDownloadWindow(&download);
        bool shownModally = false;
        // Queued before the click, because a modal dialog holds the click until it closes. The
        // timer then fires inside the dialog's own event loop, notes that it is the active modal
        // widget and rejects it, which lets the click return.
        QTimer::singleShot(0, &download, [&] {
            shownModally = QApplication::activeModalWidget() == &download;
            download.reject();
        });
        QTest::mouseClick(Child<QPushButton>(window.get(), "Button1"), Qt::LeftButton);
        QVERIFY(shownModally);
        QVERIFY(!download.isVisible());
    }

    void menusPagesAndKeys() {
        auto window = ShownWindow();
        QStringList menus;
        // The ampersand only marks the access key, so it is taken out before comparing.
        for (QAction* menu : window->menuBar()->actions()) menus << menu->text().remove(QLatin1Char('&'));
        QCOMPARE(menus, QStringList({"File", "Edit", "View", "Help"}));
        // An empty QKeySequence states that the action has no shortcut, so adding one to the
        // window means changing this table.
        const std::vector<std::tuple<const char*, const char*, QKeySequence>> actions = {
            {"actOpen", "Open…", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {"actWorkbook", "Export workbook…", QKeySequence()},
            {"actReport", "Report…", QKeySequence()},
            {"actDownload", "Download…", QKeySequence()},
            {"actQuit", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
            {"actCopyRawData", "Copy raw data", QKeySequence()},
            {"actGuide", "User's guide", QKeySequence(Qt::Key_F1)},
            {"actAbout", "About hprTrevald", QKeySequence()}};
        for (const auto& [name, text, keys] : actions) {
            auto* action = Child<QAction>(window.get(), name);
            QCOMPARE(action->text().remove(QLatin1Char('&')), QString::fromUtf8(text));
            QCOMPARE(action->shortcut(), keys);
        }

        // File > Open opens what was chosen, which then heads Open recent.
        window->SetFileChooser([] { return std::optional<QStringList>(QStringList{RealPath(kRealWithDiameters)}); });
        Child<QAction>(window.get(), "actOpen")->trigger();
        QCOMPARE(Child<QListWidget>(window.get(), "CheckListBoxMachineName")->count(), 1);
        const QList<QAction*> recent = Child<QMenu>(window.get(), "menuRecent")->actions();
        QVERIFY(!recent.isEmpty());
        // The entry shows the bare file name, although the chooser returned the full path.
        QCOMPARE(recent.first()->text(), QLatin1String(kRealWithDiameters));

        // Edit > Copy raw data copies what its button copies.
        Child<QAction>(window.get(), "actCopyRawData")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(window->Workspace().bttnCopyRawDataText()));

        auto* pages = Child<QTabWidget>(window.get(), "PageControl1");
        // Each page has an action and a button whose names are a prefix plus the page's object
        // name, and both must carry the tab's text. A page with a hidden tab must have its button
        // hidden as well.
        for (int i = 0; i < pages->count(); ++i) {
            const QString name = pages->widget(i)->objectName();
            auto* action = Child<QAction>(window.get(), qPrintable(QStringLiteral("actPage") + name));
            auto* button = Child<QToolButton>(window.get(), qPrintable(QStringLiteral("bttnPage") + name));
            QCOMPARE(action->text(), pages->tabText(i));
            QCOMPARE(button->text(), pages->tabText(i));
            QCOMPARE(button->isVisible(), pages->isTabVisible(i));
            if (button->isVisible())  // the name whole
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        }
        // Page, action and button have to agree whichever is used: here the action switches the
        // page and checks the button, below the button switches the page and checks the action.
        Child<QAction>(window.get(), "actPageTabSheet6")->trigger();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet6"));
        QVERIFY(Child<QToolButton>(window.get(), "bttnPageTabSheet6")->isChecked());
        QTest::mouseClick(Child<QToolButton>(window.get(), "bttnPageTabSheet2"), Qt::LeftButton);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet2"));
        QVERIFY(Child<QAction>(window.get(), "actPageTabSheet2")->isChecked());

        // Tab leaves a grid for the next control rather than walking its cells.
        auto* grid = Child<TStringGridView>(window.get(), "sgData");
        grid->setFocus();
        QCOMPARE(window->focusWidget(), grid);
        // A Qt table view by default takes Tab to move between cells, which would keep the focus
        // in the grid.
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(window->focusWidget() != grid);

        // Help: the guide from docs/, and About with version, licence and libraries.
        Child<QAction>(window.get(), "actGuide")->trigger();
        auto* guide = window->findChild<QDialog*>(QStringLiteral("frmGuide"));
        // The guide must still be open once trigger() has returned, so it cannot be a dialog that
        // blocks until closed.
        QVERIFY(guide && guide->isVisible());
        QVERIFY(guide->findChild<QTextBrowser*>()->toPlainText().contains(QStringLiteral("Menus and keys")));
        guide->close();
        const QString about = AboutText();
        for (const char* text : {HPRTREVALD_VERSION, "MIT", "hprTrevald contributors", "Qt ", "libxml2", "zlib",
                                 "libcurl", "libsodium", "libxlsxwriter"})
            QVERIFY2(about.contains(QLatin1String(text)), text);

        Child<QAction>(window.get(), "actQuit")->trigger();
        QVERIFY(!window->isVisible());
    }

    // Size, place and the left panel's width come back; a screen much larger
    // than the window is filled.

    void windowStateComesBack() {
        // The sizes are the default 1523 x 683 plus the 16 x 48 frame. A screen of 1600 x 860
        // holds that with 61 and 129 to spare and still does not count as much larger; 1920 x 1040
        // does.
        QVERIFY(WindowFillsScreen(QSize(1539, 731), QSize(1920, 1040)));
        QVERIFY(!WindowFillsScreen(QSize(1539, 731), QSize(1366, 728)));
        QVERIFY(!WindowFillsScreen(QSize(1539, 731), QSize(1600, 860)));
        QSize size;
        int left = 0;
        {
            // This window lives only in the inner block, so it is closed and destroyed before the
            // second one is built and has to read the state back.
            auto window = ShownWindow();
            window->resize(760, 560);
            auto* panels = Child<QSplitter>(window.get(), "SplitterPanels");
            panels->setSizes({300, 460});
            QApplication::processEvents();
            // Size and panel width are read back after the events are handled, since layout limits
            // may change what was asked for; the second window is compared with what the first
            // really had.
            size = window->size();
            left = panels->sizes().value(0);
            QVERIFY(left > 233);
            window->close();
        }
        auto window = ShownWindow();
        QCOMPARE(window->width(), size.width());
        // The height may differ by up to 4 pixels, while the width and the left panel must match
        // exactly.
        QVERIFY2(std::abs(window->height() - size.height()) <= 4, qPrintable(QString::number(window->height())));
        QCOMPARE(Child<QSplitter>(window.get(), "SplitterPanels")->sizes().value(0), left);
    }

    // Files dropped on a chart open as anywhere else on the window.
};

WINDOW_TEST_MAIN(TestWindowFrame)

#include "test_window_frame.moc"
