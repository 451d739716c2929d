#include "Widget/Host/WidgetHost.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "Platform/DetachedJobs.h"
#include "ViewKit/AlertSymbol.h"
#include "Widget/Host/DesktopWidgetWindow.h"

namespace {

QRect primaryArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

}  // namespace

QPoint WidgetHost::freePlace(const QSize& size, const std::vector<QRect>& taken, const QRect& area) {
    constexpr int margin = 24;
    constexpr int gap = margin / 2;
    // Down the right edge, then down the next column to its left, and so on.
    const int rows = std::max(1, (area.height() - margin + gap) / (size.height() + gap));
    for (int right = area.right() - margin; right - size.width() >= area.left(); right -= size.width() + gap) {
        for (int row = 0; row < rows; ++row) {
            const QRect spot(QPoint(right - size.width() + 1, area.top() + margin + row * (size.height() + gap)), size);
            const QRect spaced = spot.adjusted(-gap / 2, -gap / 2, gap / 2, gap / 2);
            if (std::none_of(taken.begin(), taken.end(), [&](const QRect& other) { return other.intersects(spaced); }))
                return spot.topLeft();
        }
    }
    return {area.right() - margin - size.width(), area.top() + margin};  // a full screen: the first spot
}
WidgetHost::WidgetHost(WidgetPlugin& plugin, HostSettings& settings, Options options, QObject* parent)
    : QObject(parent), plugin_(plugin), settings_(settings), options_(options),
      kind_(plugin.configuration().kind) {
    dueTimer_.setSingleShot(true);
    connect(&dueTimer_, &QTimer::timeout, this, [this] { requestTimeline(QStringLiteral("due")); });
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(kRetryWithoutThread);
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        if (!pendingReason_.isEmpty()) requestTimeline(std::exchange(pendingReason_, QString()));
    });
}

WidgetHost::~WidgetHost() {
    delete noAppAlert_.data();
}

QJsonObject WidgetHost::timelineJson(const QString& kind, const WidgetTimeline& timeline) {
    QJsonArray entries;
    for (const auto& entry : timeline.entries) entries.append(entry->toJson());
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("entries"), entries},
            {QStringLiteral("reloadAfter"), timeline.reloadAfter.toUTC().toString(Qt::ISODateWithMs)}};
}

void WidgetHost::start() {
    if (options_.showWindows) {
        for (const ConfiguredWidget& widget : settings_.widgets()) openWindow(widget);
    }
    requestTimeline(QStringLiteral("start"));
}

void WidgetHost::reloadKind(const QString& kind) {
    if (kind == kind_) requestTimeline(QStringLiteral("request"));
}

void WidgetHost::requestTimeline(const QString& reason) {
    if (reading_) {
        pendingReason_ = reason;
        return;
    }
    QPointer<WidgetHost> self(this);
    WidgetPlugin* plugin = &plugin_;
    try {
        DetachedJobs::run([self, plugin, reason] {
            WidgetTimeline timeline = plugin->timeline();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, timeline = std::move(timeline), reason] {
                    if (self) self->applyTimeline(timeline, reason);
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to read with: the request waits, and is asked again in a moment.
        pendingReason_ = reason;
        retryTimer_.start();
        return;
    }
    // This read serves whatever was asked before it.
    reading_ = true;
    pendingReason_.clear();
    dueTimer_.stop();
    retryTimer_.stop();
}

void WidgetHost::applyTimeline(const WidgetTimeline& timeline, const QString& reason) {
    reading_ = false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The latest entry whose date has come (the first when none has yet).
    std::shared_ptr<const WidgetEntry> entry;
    for (const auto& candidate : timeline.entries) {
        if (!entry || candidate->date() <= now) entry = candidate;
    }
    if (entry) {
        entry_ = entry;
        for (const auto& window : windows_) window->setEntry(entry_);
    }
    if (options_.logTimelines) {
        const QJsonObject line{{QStringLiteral("reason"), reason},
                               {QStringLiteral("timeline"), timelineJson(kind_, timeline)}};
        std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
        std::fflush(stdout);
    }
    emit timelineApplied(reason);

    if (!pendingReason_.isEmpty()) {
        const QString next = std::exchange(pendingReason_, QString());
        requestTimeline(next);
        return;
    }
    // A timer counts in milliseconds of an int; a far date is checked again within a day.
    const qint64 wait = std::clamp<qint64>(now.msecsTo(timeline.reloadAfter), 0, 24LL * 3600 * 1000);
    dueTimer_.start(static_cast<int>(wait));
}

void WidgetHost::openWindow(const ConfiguredWidget& widget) {
    auto window = std::make_unique<DesktopWidgetWindow>(plugin_, widget.family, options_.darkDesktop);
    DesktopWidgetWindow* raw = window.get();
    if (widget.position) {
        window->move(*widget.position);
    } else {
        // Where no other widget stands.
        std::vector<QRect> taken;
        for (const auto& other : windows_) taken.push_back(other->frameGeometry());
        window->move(freePlace(window->size(), taken, primaryArea()));
    }
    if (entry_) window->setEntry(entry_);
    connect(raw, &DesktopWidgetWindow::familyRequested, this, [this, raw](WidgetFamily family) {
        raw->setFamily(family);
        saveWidgets();
    });
    connect(raw, &DesktopWidgetWindow::placed, this, [this] { saveWidgets(); });
    connect(raw, &DesktopWidgetWindow::openAppRequested, this, &WidgetHost::openApp);
    connect(raw, &DesktopWidgetWindow::addRequested, this, [this] {
        openWindow({WidgetFamily::systemSmall, std::nullopt});
        saveWidgets();
    });
    connect(raw, &DesktopWidgetWindow::removeRequested, this, [this, raw] { removeWindow(raw); },
            Qt::QueuedConnection);
    windows_.push_back(std::move(window));
    raw->show();
}

void WidgetHost::removeWindow(DesktopWidgetWindow* window) {
    std::erase_if(windows_, [window](const auto& candidate) { return candidate.get() == window; });
    saveWidgets();
    if (windows_.empty()) emit lastWidgetRemoved();
}

void WidgetHost::saveWidgets() const {
    std::vector<ConfiguredWidget> widgets;
    for (const auto& window : windows_) widgets.push_back({window->family(), window->pos()});
    settings_.setWidgets(widgets);
}

void WidgetHost::openApp() {
    // The application installed beside the host first, then the one on the search path. A running
    // Tavrik takes the launch as a request to come forward.
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tavrik"));
    if (!QFileInfo(program).isExecutable()) program = QStandardPaths::findExecutable(QStringLiteral("Tavrik"));
    if (!program.isEmpty() && QProcess::startDetached(program, {})) return;
    // The message already up says it; a second one would only stack on it.
    if (noAppAlert_) {
        noAppAlert_->raise();
        noAppAlert_->activateWindow();
        return;
    }
    // Not a nested event loop: the windows may change while the message is up.
    auto* box = new QMessageBox(QMessageBox::NoIcon, plugin_.configuration().displayName,
                                tr("Tavrik could not be opened. Start it from your applications."), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(AlertSymbol::pixmap(AlertSymbol::Kind::warning,
                                           box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box)));
    box->button(QMessageBox::Ok)->setIcon(QIcon());  // no stock icon beside the application's symbol
    noAppAlert_ = box;
    box->show();
}
