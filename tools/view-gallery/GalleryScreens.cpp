/*
 * Carries a screen description from text to a running offscreen application. The text is parsed
 * into logical pixels, written as the platform's JSON configuration, and that same file is read
 * back once the screens exist, to take each panel out of its screen's available area. The screen
 * name is the only link between the two ends, so screens used together need distinct names.
 */
#include "GalleryScreens.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>

#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>

namespace Gallery {

std::optional<ScreenSpec> parseScreen(const QString& text, const QString& name) {
    static const QRegularExpression form(QStringLiteral(R"(^(\d+)x(\d+)(?:@(\d+(?:\.\d+)?))?(?:\+(\d+))?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    ScreenSpec screen;
    screen.name = name;
    screen.pixelRatio = match.captured(3).isEmpty() ? 1.0 : match.captured(3).toDouble();
    if (!(screen.pixelRatio >= 1 && screen.pixelRatio <= 4)) return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    // A number too long for an int converts to 0, so the lower bounds turn it away too.
    if (width < 320 || height < 240 || width > 16384 || height > 16384) return std::nullopt;
    screen.width = static_cast<int>(std::floor(width / screen.pixelRatio));
    screen.height = static_cast<int>(std::floor(height / screen.pixelRatio));
    // A panel of whole device pixels covers every logical pixel it touches.
    screen.panel = static_cast<int>(std::ceil(match.captured(4).toInt() / screen.pixelRatio));
    // At a height of 480 a panel of 239 passes and one of 240 does not.
    if (screen.panel >= screen.height / 2) return std::nullopt;
    return screen;
}

QByteArray offscreenConfiguration(const std::vector<ScreenSpec>& screens) {
    QJsonArray list;
    int x = 0;
    for (const ScreenSpec& screen : screens) {
        list.append(QJsonObject{{"name", screen.name},
                                {"x", x},
                                {"y", 0},
                                {"width", screen.width},
                                {"height", screen.height},
                                {"logicalDpi", 96},
                                {"logicalBaseDpi", 96},
                                {"dpr", screen.pixelRatio},
                                {"panel", screen.panel}});
        x += screen.width;
    }
    return QJsonDocument(QJsonObject{{"screens", list}}).toJson(QJsonDocument::Compact);
}

void applyPanels() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    static const QString kConfig = QStringLiteral("configfile=");
    if (!platform.startsWith(QLatin1String("offscreen"))) return;
    const qsizetype at = platform.indexOf(kConfig);
    if (at < 0) return;
    // Colons separate the platform's parameters, so the path ends at the next one and cannot hold
    // a colon itself.
    QFile file(platform.mid(at + kConfig.size()).section(QLatin1Char(':'), 0, 0));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonArray screens = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("screens")).toArray();
    bool changed = false;
    for (const QJsonValue& value : screens) {
        const QJsonObject screen = value.toObject();
        const int panel = screen.value(QLatin1String("panel")).toInt();
        if (panel <= 0) continue;
        for (QScreen* each : QGuiApplication::screens()) {
            if (each->name() != screen.value(QLatin1String("name")).toString()) continue;
            // In the platform's own pixels (the logical ones, unless a scale factor is forced).
            const QRect whole = each->handle()->geometry();
            const double native = static_cast<double>(whole.height()) / each->geometry().height();
            // The small allowance keeps a ratio a hair above a whole number from adding a pixel:
            // 19 at a forced factor of 2 stays 38.
            const int top = static_cast<int>(std::ceil(panel * native - 0.01));
            QWindowSystemInterface::handleScreenGeometryChange(each, whole, whole.adjusted(0, top, 0, 0));
            changed = true;
        }
    }
    // The changes may still be queued; flushing them lets callers read the reduced available
    // geometry straight away, before they place windows by it.
    if (changed) QWindowSystemInterface::flushWindowSystemEvents();
}

}  // namespace Gallery
