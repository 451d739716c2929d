#include <gtest/gtest.h>

#include "Platform/FileManagerHandOff.h"
#include "Support/CrashReportManager.h"
#include "Support/CrashReportSheetRules.h"
#include "Support/CrashReportView.h"
#include "Support/HttpsClient.h"
#include "Support/OffscreenScreens.h"
#include "Support/TempDir.h"
#include "Support/TestHttpsServer.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QTest>

using tavrik::test::TempDir;
using tavrik::test::TestHttpsServer;
using namespace std::chrono_literals;

namespace {

const Timestamp kReportDate = Timestamp(std::chrono::seconds(1'736'091'660));  // 2025-01-05 15:41 UTC

// A window with a sheet host showing the crash report sheet for one report on disk.
struct Sheet {
    TempDir folder;
    MemorySettingsStore settings;
    RecordingFileManager files;
    std::unique_ptr<CrashReportManager> manager;
    QWidget window;
    SheetHost* host = nullptr;
    CrashReportView* view = nullptr;

    // `fromAView`: the sheet host stands on a view inside the window (as a tool window's does),
    // not on the window itself.
    explicit Sheet(std::optional<QString> service, std::chrono::milliseconds timeout = 25s,
                   std::string text = std::string(200, 'r'), const char* screen = nullptr, bool fromAView = false) {
        const std::string path = folder.writeFile("Tavrik-1.crash", text);
        const auto seconds = kReportDate.time_since_epoch().count() / 1'000'000;
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        settings.setValue(CrashReportManager::kLastScanPathKey, QStringLiteral("/"));
        CrashReportManager::Services services;
        services.settings = &settings;
        services.reportsFolder = folder.path();
        services.now = [] { return kReportDate + 1h; };
        services.fileManager = &files;
        services.serviceBaseURL = std::move(service);
        services.tls = TestHttpsServer::clientTls();
        services.timeout = timeout;
        manager = std::make_unique<CrashReportManager>(std::move(services));
        manager->reviewLatestReport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->isSearching(); }, 10'000));
        window.resize(1100, 800);
        if (screen) {
            EXPECT_TRUE(tavrik::test::placeOn(&window, screen)) << screen;
        }
        window.show();
        // On screen first: a sheet asked for before that waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWidget* hostedOn = &window;
        if (fromAView) {
            hostedOn = new QWidget(&window);
            hostedOn->setGeometry(0, 0, 400, 300);
            hostedOn->show();
        }
        host = new SheetHost(hostedOn);
        view = new CrashReportView(*manager, *manager->pendingReport());
        host->present(QStringLiteral("crashReport"), view, [this] { manager->setPendingReport(std::nullopt); });
    }

    QPushButton* send() const { return view->sendButton(); }
    QPushButton* notNow() const { return view->notNowButton(); }
};

}  // namespace

TEST(CrashReportView, SendNeedsEightyCharacters) {
    TestHttpsServer server;
    Sheet sheet(server.address());
    EXPECT_EQ(sheet.view->width(), 680);
    ASSERT_TRUE(sheet.send());
    EXPECT_EQ(sheet.send()->text(), QStringLiteral("Send report"));
    EXPECT_EQ(sheet.view->editor()->toPlainText(), QString(200, QLatin1Char('r')));

    const QString a79(79, QLatin1Char('a'));
    sheet.view->editor()->setPlainText(QStringLiteral("\n  ") + a79 + QStringLiteral("  \n"));
    EXPECT_FALSE(sheet.send()->isEnabled());
    sheet.view->editor()->setPlainText(a79 + QStringLiteral(u"e\u0301"));
    EXPECT_TRUE(sheet.send()->isEnabled());
    sheet.view->editor()->clear();
    EXPECT_FALSE(sheet.send()->isEnabled());
    EXPECT_TRUE(sheet.notNow()->isEnabled());

    // The report's own date and scope, as the report carries them.
    const auto lines = sheet.view->findChildren<TextLine*>();
    const auto shows = [&](const QString& text) {
        return std::any_of(lines.begin(), lines.end(), [&](TextLine* line) { return line->text() == text; });
    };
    EXPECT_TRUE(shows(CrashReportSheetRules::dateText(kReportDate)));
    EXPECT_TRUE(shows(QStringLiteral("Startup disk")));
}

// The report's lines stay whole, one line of the editor each, so that no frame or path is broken
// in the middle: a line longer than the editor is reached by scrolling sideways.
TEST(CrashReportView, EachLineOfTheReportStaysWholeAndScrollsSideways) {
    const std::string frame =
        "#3 0x000055d4c2a1b2c3 in DiskScannerParallel::walkFolderWithReadAhead(std::shared_ptr<ScanCancellation "
        "const> const&) (/home/ann/.local/bin/Tavrik+0x1b2c3)";
    std::string text = "Tavrik crashed with signal 11\n";
    for (int i = 0; i < 20; ++i) text += frame + "\n";
    Sheet sheet(std::nullopt, 25s, text);
    QPlainTextEdit* editor = sheet.view->editor();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        ASSERT_TRUE(block.layout());
        EXPECT_LE(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
    EXPECT_GT(editor->horizontalScrollBar()->maximum(), 0) << "the long lines are reached sideways";
    EXPECT_GT(editor->verticalScrollBar()->maximum(), 0) << "and the many lines downwards";
    EXPECT_EQ(editor->toPlainText(), QString::fromStdString(text)) << "shown as it is";
}

// Nothing leaves the machine unless "Send report" itself is pressed, and the report is put aside
// only by "Not now" itself: Return in the editor or on the sheet does neither (no button is the
// default); on a focused button Return presses that button, as Space does.
TEST(CrashReportView, ReturnNeitherSendsNorPutsTheReportAsideUnlessItsButtonHoldsTheFocus) {
    for (const bool withService : {true, false}) {
        TestHttpsServer server;
        server.answer = [](const TestHttpsServer::Request&) { return TestHttpsServer::Reply::with(204); };
        Sheet sheet(withService ? std::optional<QString>(server.address()) : std::nullopt);
        QDialog* dialog = sheet.host->sheet(QStringLiteral("crashReport"));
        ASSERT_TRUE(dialog);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, 5'000));
        for (QPushButton* button : sheet.view->findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
            EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        }
        const QString text = sheet.view->editor()->toPlainText();
        QWidget* focused[] = {sheet.view->editor(), dialog};
        for (QWidget* target : focused) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            EXPECT_FALSE(sheet.manager->isSending()) << target->objectName().toStdString();
        }
        EXPECT_TRUE(sheet.manager->pendingReport()) << withService;
        EXPECT_FALSE(sheet.settings.contains(CrashReportManager::kHandledDateKey)) << withService;
        EXPECT_TRUE(sheet.host->isShown(QStringLiteral("crashReport"))) << withService;
        EXPECT_TRUE(dialog->isVisible()) << withService;
        // Tab leaves the editor rather than typing into the report.
        sheet.view->editor()->setPlainText(text);
        sheet.view->editor()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet.view->editor(), Qt::Key_Tab);
        EXPECT_EQ(sheet.view->editor()->toPlainText(), text);
        EXPECT_FALSE(sheet.view->editor()->hasFocus());

        // "Not now", focused: Return puts the report aside.
        sheet.notNow()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet.notNow(), Qt::Key_Return);
        EXPECT_FALSE(sheet.manager->pendingReport()) << withService;
        EXPECT_FALSE(sheet.manager->isSending()) << withService;
    }
}

// The editor is reached by the keyboard like every control, and its box shows the focus ring
// then (the ring of the whole application, just inside the box's edge), as the window shows it on
// screen: a press of the pointer in the editor takes it away, a key typed brings it back, Tab out
// of the editor takes it with the focus.
TEST(CrashReportView, TheEditorsBoxShowsTheFocusRingWhileTheKeyboardIsInIt) {
    Sheet sheet(std::nullopt);
    QDialog* dialog = sheet.host->sheet(QStringLiteral("crashReport"));
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QPlainTextEdit* editor = sheet.view->editor();
    QWidget* box = editor->parentWidget();
    // Halfway down the box's leading edge, where the ring lies and the editor does not: whether
    // the window on screen shows the ring there.
    const auto ringOnScreen = [&](bool shown) {
        return QTest::qWaitFor([&] {
            const QPoint at = box->mapTo(dialog, QPoint(1, box->height() / 2));
            const QImage screen = dialog->screen()->grabWindow(dialog->winId()).toImage();
            if (screen.isNull()) return false;  // not on screen yet
            const QPoint pixel = (QPointF(at) * screen.devicePixelRatio()).toPoint();
            return (screen.pixel(pixel) == FocusRing::colour().rgb()) == shown;
        });
    };
    EXPECT_TRUE(ringOnScreen(false));

    for (int presses = 0; presses < 6 && !editor->hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_TRUE(ringOnScreen(true)) << "the keyboard in the editor";
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_TRUE(ringOnScreen(false)) << "a click in the editor";
    QTest::keyClick(editor, Qt::Key_End);
    EXPECT_TRUE(ringOnScreen(true)) << "a key in the editor";
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_FALSE(editor->hasFocus()) << "Tab leaves the editor";
    EXPECT_TRUE(ringOnScreen(false)) << "Tab out of the editor";
}

// While the report is on its way the sheet waits: both buttons off, the editor still open, and
// later edits do not change what was sent.
TEST(CrashReportView, WhileSendingBothButtonsWaitAndAFailureIsShownAsPlainText) {
    TestHttpsServer server;
    server.answer = [&](const TestHttpsServer::Request&) {
        // The first try hangs until the client gives up; the second is refused.
        return server.requests.size() == 1 ? TestHttpsServer::Reply::silence()
                                           : TestHttpsServer::Reply::with(400, R"({"error":"<b>Rejected</b> &amp; kept"})");
    };
    Sheet sheet(server.address(), 1s);
    const QString edited = QString(100, QLatin1Char('e'));
    sheet.view->editor()->setPlainText(edited);
    const int heightBefore = sheet.view->height();

    QTest::mouseClick(sheet.send(), Qt::LeftButton);
    ASSERT_TRUE(sheet.manager->isSending());
    EXPECT_FALSE(sheet.send()->isEnabled());
    EXPECT_FALSE(sheet.notNow()->isEnabled());
    EXPECT_EQ(sheet.send()->text(), QStringLiteral(u"Sending\u2026"));
    EXPECT_FALSE(sheet.view->editor()->isReadOnly());
    sheet.view->editor()->appendPlainText(QStringLiteral("typed while sending"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10'000));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests[0].body).object().value("report").toString(), edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.manager->isSending(); }, 10'000));
    EXPECT_EQ(sheet.manager->sendError(), QString::fromLatin1(HttpsClient::kTimedOut));

    QTest::mouseClick(sheet.send(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.manager->isSending(); }, 10'000));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_TRUE(QJsonDocument::fromJson(server.requests[1].body).object().value("report").toString().endsWith(
        QStringLiteral("typed while sending")));
    Paragraph* error = sheet.view->errorLine();
    EXPECT_TRUE(error->isVisibleTo(sheet.view));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->text(), QStringLiteral(u"The report service answered: \u2068<b>Rejected</b> &amp; kept\u2069"));
    EXPECT_TRUE(sheet.send()->isEnabled());
    EXPECT_TRUE(sheet.notNow()->isEnabled());
    EXPECT_GT(sheet.view->height(), heightBefore) << "the sheet makes room for the message";
    EXPECT_TRUE(sheet.host->isPresented(QStringLiteral("crashReport")));
}

// Whatever the service answers, the sheet shows a few lines of it as the service's answer and
// keeps both buttons inside the sheet, at the height a short answer gives it.
TEST(CrashReportView, AHugeServiceAnswerTakesAFewLinesAndTheButtonsStayInTheSheet) {
    QString sentence;
    while (sentence.size() < 62'149) sentence += QStringLiteral("The server refuses this report for a reason. ");
    const struct {
        const char* name;
        QString error;
    } rows[] = {
        {"a long text", sentence.left(62'149)},
        {"one endless word", QString(62'149, QLatin1Char('W'))},
        {"line after line", QStringLiteral("line\n").repeated(10'000)},
        {"a direction override", QStringLiteral(u"\u202Eevil ") + sentence.left(2'000)},
        {"the widest characters", QString(20'000, QChar(0xFDFD))},  // within the body the client keeps
    };
    int shortHeight = 0;
    {
        TestHttpsServer server;
        server.answer = [](const TestHttpsServer::Request&) {
            return TestHttpsServer::Reply::with(400, R"({"error":"Rejected."})");
        };
        Sheet sheet(server.address());
        QTest::mouseClick(sheet.send(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.manager->isSending(); }, 10'000));
        ASSERT_TRUE(sheet.view->errorLine()->isVisibleTo(sheet.view));
        shortHeight = sheet.host->sheet(QStringLiteral("crashReport"))->height();
    }
    for (const auto& row : rows) {
        TestHttpsServer server;
        server.answer = [&](const TestHttpsServer::Request&) {
            QJsonObject body;
            body.insert(QStringLiteral("error"), row.error);
            return TestHttpsServer::Reply::with(400, QJsonDocument(body).toJson(QJsonDocument::Compact));
        };
        Sheet sheet(server.address());
        QDialog* dialog = sheet.host->sheet(QStringLiteral("crashReport"));
        QTest::mouseClick(sheet.send(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.manager->isSending(); }, 10'000)) << row.name;
        ASSERT_EQ(sheet.manager->sendError(), row.error) << row.name;
        EXPECT_TRUE(sheet.manager->sendErrorIsServiceAnswer());

        Paragraph* error = sheet.view->errorLine();
        ASSERT_TRUE(error->isVisibleTo(sheet.view)) << row.name;
        EXPECT_TRUE(error->text().startsWith(QStringLiteral("The report service answered:"))) << row.name;
        EXPECT_TRUE(error->text().contains(QChar(0x2026))) << row.name << " is cut";
        EXPECT_LT(error->text().size(), 400) << row.name;
        const int lineHeight = error->fontMetrics().lineSpacing();
        EXPECT_LE(error->height(), CrashReportSheetRules::kMaximumErrorLines * lineHeight + 2) << row.name;
        EXPECT_EQ(sheet.view->width(), CrashReportView::kWidth) << row.name;
        EXPECT_LE(dialog->height(), shortHeight + (CrashReportSheetRules::kMaximumErrorLines - 1) * lineHeight + 2)
            << row.name;
        for (QPushButton* button : {sheet.notNow(), sheet.send()}) {
            const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(inDialog)) << row.name;
            EXPECT_TRUE(button->isVisible()) << row.name;
        }
    }
}

// On a screen shorter than the sheet (1366 by 768 at 150 %), the sheet takes the room there is and
// the editor gives up height: it stays inside its card with its last line and its scroll bar, and
// the buttons stay in the sheet, also with the lines of a refused send under the card, and also
// where the sheet's host stands on a view inside the window: the page takes the room its sheet is
// given.
const tavrik::test::TestScreen kShortScreens[] = {{"scaled1366", 910, 512, 1.5}};

TEST(CrashReportView, OnAShortScreenTheEditorStaysInsideItsCard) {
    tavrik::test::expectPassesOnScreens(kShortScreens, "CrashReportView.DISABLED_OnTheShortScreenTheEditorStaysInsideItsCard");
}

TEST(CrashReportView, DISABLED_OnTheShortScreenTheEditorStaysInsideItsCard) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "#" + std::to_string(i) + " 0x000055d4c2a1b2c3 in a frame of the backtrace\n";
    TestHttpsServer server;
    server.answer = [](const TestHttpsServer::Request&) {
        // As many lines as the sheet shows of an answer.
        return TestHttpsServer::Reply::with(
            400, "{\"error\":\"" + QByteArray("The service takes no reports from this version. ").repeated(20) + "\"}");
    };
    const struct {
        const char* name;
        std::optional<QString> service;
        bool refused;
        bool fromAView;
    } cases[] = {
        {"with a service", QStringLiteral("https://reports.example"), false, false},
        {"without one", std::nullopt, false, false},
        {"after a refused send", server.address(), true, false},
        {"after a refused send, from a view", server.address(), true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Sheet sheet(each.service, 25s, text, "scaled1366", each.fromAView);
        QDialog* dialog = sheet.host->sheet(QStringLiteral("crashReport"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        if (each.refused) {
            QTest::mouseClick(sheet.send(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.manager->isSending(); }, 10'000));
            ASSERT_TRUE(sheet.view->errorLine()->isVisibleTo(sheet.view));
        }
        QCoreApplication::processEvents();
        // The room the host gives its sheets: that of what it stands on.
        const QSize room = ScreenFit::room(dialog->parentWidget());
        EXPECT_LE(dialog->height(), room.height());
        EXPECT_TRUE(dialog->rect().contains(QRect(sheet.view->mapTo(dialog, QPoint(0, 0)), sheet.view->size())))
            << "the page lies inside its sheet";
        QPlainTextEdit* editor = sheet.view->editor();
        const QWidget* card = editor->parentWidget()->parentWidget();
        const QRect frame(editor->parentWidget()->mapTo(card, QPoint(0, 0)), editor->parentWidget()->size());
        EXPECT_TRUE(card->rect().contains(frame)) << "the editor's box lies inside its card";
        const QRect box(editor->mapTo(card, QPoint(0, 0)), editor->size());
        EXPECT_TRUE(frame.contains(box));
        EXPECT_GE(editor->viewport()->height(), 3 * editor->fontMetrics().lineSpacing()) << "a few lines show";
        QScrollBar* bar = editor->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        const QRect barBox(bar->mapTo(card, QPoint(0, 0)), bar->size());
        EXPECT_TRUE(frame.contains(barBox)) << "its scroll bar shows whole";
        for (QPushButton* button : {sheet.notNow(), sheet.send()}) {
            if (!button) continue;
            button->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << button->text().toStdString();
            const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(inDialog)) << button->text().toStdString();
        }
    }
}

TEST(CrashReportView, NotNowPutsTheReportAside) {
    Sheet sheet(QStringLiteral("https://reports.example"));
    QTest::mouseClick(sheet.notNow(), Qt::LeftButton);
    EXPECT_FALSE(sheet.manager->pendingReport());
    EXPECT_TRUE(sheet.settings.contains(CrashReportManager::kHandledDateKey));
}

// A build without a report service says so and offers nothing to send.
TEST(CrashReportView, WithoutAServiceTheSheetSaysNothingIsSent) {
    Sheet sheet(std::nullopt);
    EXPECT_EQ(sheet.send(), nullptr);
    auto* note = sheet.view->findChild<Paragraph*>(QStringLiteral("noServiceNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisibleTo(sheet.view));
    EXPECT_TRUE(note->text().contains(QStringLiteral("nothing is sent")));
    const auto buttons = sheet.view->findChildren<QPushButton*>();
    EXPECT_EQ(buttons.size(), 1);
    QTest::mouseClick(sheet.notNow(), Qt::LeftButton);
    EXPECT_FALSE(sheet.manager->pendingReport());
}
