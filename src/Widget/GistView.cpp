#include "Widget/GistView.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "ViewKit/Painting.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "Widget/GistStatus.h"
#include "Widget/GistStyle.h"
#include "Widget/GistViewRules.h"
#include "Widget/RelativeDate.h"
#include "Widget/TavrikGistWidget.h"

namespace {

using Text = GistScene::Text;
using Symbol = GistScene::Symbol;

constexpr const char* kFallbackMascot = "circle.hexagongrid.fill";
// A symbol set beside text of a size takes a square this many times that size.
constexpr double kSymbolScale = 1.2;
// The space a horizontal stack leaves between its items when none is given.
constexpr double kDefaultSpacing = 8;

QFont fontOf(double points, int weight, FontDesign design, double tracking = 0) {
    QFont font = ViewFonts::font(points, weight, design);
    if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// The fonts of the two widgets.
struct Fonts {
    QFont brandTitle = fontOf(13, QFont::Bold, FontDesign::rounded);
    QFont brandTag = fontOf(7, QFont::Bold, FontDesign::rounded, 1.1);
    QFont freeValue = fontOf(21, QFont::Bold, FontDesign::rounded);
    QFont freeLabel = fontOf(10, QFont::Medium, FontDesign::standard);
    QFont status = fontOf(10, QFont::DemiBold, FontDesign::standard);
    QFont emptyTitle = fontOf(13, QFont::DemiBold, FontDesign::rounded);
    QFont emptyText = fontOf(10, QFont::Normal, FontDesign::standard);
    QFont headline = fontOf(15, QFont::Bold, FontDesign::rounded);
    QFont subtitle = fontOf(10, QFont::Normal, FontDesign::standard);
    QFont metricLabel = fontOf(8, QFont::Bold, FontDesign::rounded, 0.8);
    QFont metricValue = fontOf(15, QFont::Bold, FontDesign::rounded);
    QFont pending = fontOf(9, QFont::DemiBold, FontDesign::rounded);
};

double lineHeightOf(const QFont& font) {
    return QFontMetricsF(font).height();
}

Text textItem(const QString& text, QStringList lines, const QFont& font, const QColor& colour, QPointF topLeft,
              double width) {
    return {text, std::move(lines), font, colour, topLeft, width, lineHeightOf(font)};
}

// One line, shortened at its end when it does not fit.
Text line(const QString& text, const QFont& font, const QColor& colour, QPointF topLeft, double width) {
    return textItem(text, {ViewFonts::elided(text, font, width, Qt::ElideRight)}, font, colour, topLeft, width);
}

// One line in `font` or, to fit, a smaller size down to `minimumScale` of it. The line keeps the
// height of the full size so that the layout does not move when a figure grows.
Text fitted(const QString& text, const QFont& font, const QColor& colour, QPointF topLeft, double width,
            double minimumScale) {
    const ViewFonts::FittedText fit = ViewFonts::fitted(text, font, width, minimumScale);
    Text item = textItem(text, {fit.text}, fit.font, colour, topLeft, width);
    item.lineHeight = lineHeightOf(font);
    return item;
}

// Wrapped at word boundaries into at most `maxLines` lines; the last one shortened when text is
// left over.
Text wrapped(const QString& text, const QFont& font, const QColor& colour, QPointF topLeft, double width,
             int maxLines) {
    return textItem(text, ViewFonts::wrapped(text, font, width, maxLines), font, colour, topLeft, width);
}

// The medium widget's subtitle on one line of `width`: the scope gives way first, so the scan's
// age stays in sight (only an age wider than the line itself is cut). A scope cut inside its
// name's direction isolate gets the isolate closed again, so the name's direction marks still
// end with it.
Text subtitleLine(const GistEntry& entry, Timestamp now, const QFont& font, QPointF topLeft, double width) {
    const QString scope = GistViewRules::subtitleScope(entry);
    const QString age = GistViewRules::subtitleAge(entry, now);
    const QFontMetricsF metrics(font);
    QString text = scope + age;
    const double room = width - metrics.horizontalAdvance(age);
    if (metrics.horizontalAdvance(text) > width && room >= metrics.horizontalAdvance(QStringLiteral("\u2026"))) {
        QString shortened = ViewFonts::elided(scope, font, room, Qt::ElideRight);
        int open = 0;
        for (const QChar c : shortened) {
            if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) ++open;
            if (c.unicode() == 0x2069 && open > 0) --open;
        }
        shortened += QString(open, QChar(0x2069));
        text = shortened + age;
    }
    // Only what is shown is cut; what is read is the whole subtitle.
    Text item = line(text, font, GistStyle::muted(), topLeft, width);
    item.text = scope + age;
    return item;
}

double symbolSide(double points) {
    return points * kSymbolScale;
}

// The brand: "Tavrik" over the tag line, 1 apart, each wrapping onto a second line in a narrow
// column. Laid out from (0, 0).
struct Brand {
    Text title, tag;
    double height() const { return tag.topLeft.y() + tag.frame().height(); }
    void addTo(GistScene& scene, QPointF topLeft) const {
        for (Text text : {title, tag}) {
            text.topLeft += topLeft;
            scene.texts.push_back(text);
        }
    }
};

Brand brand(const Fonts& fonts, double width) {
    Text title = wrapped(QStringLiteral("Tavrik"), fonts.brandTitle, GistStyle::ink(), {0, 0}, width, 2);
    Text tag = wrapped(QStringLiteral("SPACE AT A GLANCE"), fonts.brandTag, GistStyle::muted(),
                       {0, title.frame().height() + 1}, width, 2);
    return {title, tag};
}

GistScene::Orbit orbit(const GistEntry& entry, QRectF frame) {
    const double size = frame.width();
    const bool large = size > 70;
    const double iconPoints = large ? 19 : 11;
    const double side = symbolSide(iconPoints);
    const QRectF iconFrame(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    return {frame, large ? 10.0 : 7.0, GistStatus::freeFraction(entry),
            Symbol{QStringLiteral("internaldrive.fill"), iconFrame, GistStyle::ink(), QFont::Normal},
            GistViewRules::orbitAccessibleLabel(entry)};
}

// The invitation without a digest, its last line on the bottom edge of `area`.
void addEmptyState(GistScene& scene, const Fonts& fonts, const QRectF& area) {
    Text title = wrapped(QStringLiteral("Your space story starts here"), fonts.emptyTitle, GistStyle::ink(),
                         area.topLeft(), area.width(), 3);
    Text text = wrapped(QStringLiteral("Open Tavrik and finish a scan."), fonts.emptyText, GistStyle::muted(),
                        area.topLeft(), area.width(), 3);
    const double height = title.frame().height() + 3 + text.frame().height();
    title.topLeft.setY(area.bottom() - height);
    text.topLeft.setY(area.bottom() - text.frame().height());
    scene.texts.push_back(title);
    scene.texts.push_back(text);
}

void layOutSmall(GistScene& scene, const GistEntry& entry, const Fonts& fonts) {
    const QRectF content = QRectF(QPointF(0, 0), scene.size).adjusted(15, 15, -15, -15);
    constexpr double mascotSide = 34;
    scene.mascot = QRectF(content.right() - mascotSide, content.top(), mascotSide, mascotSide);
    const Brand header = brand(fonts, content.width() - mascotSide - kDefaultSpacing);
    header.addTo(scene, content.topLeft());
    const double headerHeight = std::max(header.height(), mascotSide);

    if (!entry.digest) {
        addEmptyState(scene, fonts, content.adjusted(0, headerHeight + 7, 0, 0));
        return;
    }

    // Ring row and status row share what the header leaves, the rest split between the two
    // spacers around the ring row (each at least 7).
    constexpr double ringSide = 51;
    const GistViewRules::FreeFigure figure = GistViewRules::smallFreeFigure(entry);
    const double figureLeft = content.left() + ringSide + 10;
    const double figureWidth = content.right() - figureLeft;
    const double valueHeight = lineHeightOf(fonts.freeValue);
    Text label = wrapped(figure.label, fonts.freeLabel, GistStyle::muted(), {figureLeft, 0}, figureWidth, 2);
    const double figureHeight = valueHeight + 2 + label.frame().height();
    const double ringRowHeight = std::max(ringSide, figureHeight);
    const double iconSide = symbolSide(10);
    const double statusHeight = std::max(lineHeightOf(fonts.status), iconSide);
    const double spare = content.height() - headerHeight - ringRowHeight - statusHeight - 14;
    const double spacer = 7 + std::max(spare, 0.0) / 2;

    const double ringRowTop = content.top() + headerHeight + spacer;
    const QRectF ring(content.left(), ringRowTop + (ringRowHeight - ringSide) / 2, ringSide, ringSide);
    scene.orbit = orbit(entry, ring);
    scene.orbitReadingIndex = scene.texts.size();
    const double figureTop = ringRowTop + (ringRowHeight - figureHeight) / 2;
    scene.texts.push_back(
        fitted(figure.value, fonts.freeValue, GistStyle::ink(), {figureLeft, figureTop}, figureWidth, 0.75));
    label.topLeft.setY(figureTop + valueHeight + 2);
    scene.texts.push_back(label);

    const double statusTop = ringRowTop + ringRowHeight + spacer;
    const GistStatus::Status status = GistStatus::status(entry);
    scene.symbols.push_back({status.symbol,
                             QRectF(content.left(), statusTop + (statusHeight - iconSide) / 2, iconSide, iconSide),
                             GistViewRules::statusIconColour(entry), QFont::DemiBold});
    const double textLeft = content.left() + iconSide + 5;
    Text statusText = fitted(status.text, fonts.status, GistStyle::ink(), {textLeft, statusTop},
                             content.right() - textLeft, 0.8);
    statusText.topLeft.setY(statusTop + (statusHeight - statusText.lineHeight) / 2);
    scene.texts.push_back(statusText);
}

void layOutMedium(GistScene& scene, const GistEntry& entry, Timestamp now, const Fonts& fonts) {
    const QRectF content = QRectF(QPointF(0, 0), scene.size).adjusted(17, 17, -17, -17);
    constexpr double ringSide = 91, ringGap = 12, columnWidth = 92, columnGap = 16;
    const double blockWidth = ringSide + ringGap + columnWidth;
    const double leftWidth = entry.digest ? content.width() - blockWidth - columnGap : content.width();
    const QRectF left(content.topLeft(), QSizeF(leftWidth, content.height()));

    // Mascot and brand, centred on each other.
    constexpr double mascotSide = 38;
    const Brand header = brand(fonts, left.width() - mascotSide - 6);
    const double rowHeight = std::max(mascotSide, header.height());
    scene.mascot = QRectF(left.left(), left.top() + (rowHeight - mascotSide) / 2, mascotSide, mascotSide);
    header.addTo(scene, {left.left() + mascotSide + 6, left.top() + (rowHeight - header.height()) / 2});
    const QRectF below = left.adjusted(0, rowHeight + 6, 0, 0);

    if (!entry.digest) {
        addEmptyState(scene, fonts, below);
        return;
    }

    // Headline and subtitle sit on the bottom edge of the column.
    Text headline =
        wrapped(GistViewRules::headline(entry), fonts.headline, GistStyle::ink(), below.topLeft(), below.width(), 2);
    Text subtitle = subtitleLine(entry, now, fonts.subtitle, below.topLeft(), below.width());
    subtitle.topLeft.setY(below.bottom() - subtitle.lineHeight);
    headline.topLeft.setY(std::max(below.top(), subtitle.topLeft.y() - 4 - headline.frame().height()));
    scene.texts.push_back(headline);
    scene.texts.push_back(subtitle);
    scene.redrawAt = RelativeDate::nextChange(entry.digest->scannedAt, now);

    // The ring and the metric column, each centred on the content's height.
    const double blockLeft = content.right() - blockWidth;
    scene.orbit = orbit(entry, QRectF(blockLeft, content.center().y() - ringSide / 2, ringSide, ringSide));
    scene.orbitReadingIndex = scene.texts.size();

    const double columnLeft = blockLeft + ringSide + ringGap;
    const double labelHeight = lineHeightOf(fonts.metricLabel);
    const double valueHeight = lineHeightOf(fonts.metricValue);
    std::vector<Text> column;
    double y = 0;
    for (const GistViewRules::Metric& metric : GistViewRules::metrics(entry)) {
        if (!column.empty()) y += 10;
        column.push_back(line(metric.label, fonts.metricLabel, GistStyle::muted(), {columnLeft, y}, columnWidth));
        column.push_back(
            fitted(metric.value, fonts.metricValue, metric.colour, {columnLeft, y + labelHeight + 2}, columnWidth, 0.7));
        y += labelHeight + 2 + valueHeight;
    }
    if (GistStatus::isFirstMapPending(entry)) {
        y += 10;
        column.push_back(wrapped(QStringLiteral("FIRST MAP PENDING"), fonts.pending, GistStyle::muted(),
                                 {columnLeft, y}, columnWidth, 2));
        y += column.back().frame().height();
    }
    const double columnTop = content.center().y() - y / 2;
    for (Text& text : column) {
        text.topLeft.ry() += columnTop;
        scene.texts.push_back(text);
    }
}

void paintText(QPainter& painter, const Text& text) {
    painter.setFont(text.font);
    painter.setPen(text.colour);
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const QRectF box(text.topLeft.x(), text.topLeft.y() + text.lineHeight * i, text.width, text.lineHeight);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text.lines.at(i));
    }
}

void paintOrbit(QPainter& painter, const GistScene::Orbit& orbit) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(GistStyle::track(), orbit.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawEllipse(orbit.frame);
    if (orbit.fraction > 0) {
        painter.setPen(QPen(GistStyle::lavender(), orbit.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // From twelve o'clock, clockwise (Qt counts sixteenths of a degree counter-clockwise).
        painter.drawArc(orbit.frame, 90 * 16, -qRound(orbit.fraction * 360 * 16));
    }
    SymbolCatalog::paint(painter, orbit.icon.frame, orbit.icon.name, orbit.icon.colour, orbit.icon.weight);
}

void paintBackground(QPainter& painter, const QSizeF& size) {
    const QRectF bounds(QPointF(0, 0), size);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, GistStyle::backgroundTop());
    gradient.setColorAt(1, GistStyle::backgroundBottom());
    painter.fillRect(bounds, gradient);
    // A soft lavender glow towards the top-right corner.
    constexpr double glowSide = 180;
    const QPointF glowCentre = bounds.center() + QPointF(105, -65);
    Painting::drawShadow(painter, Painting::circle(glowCentre, glowSide / 2),
                         Painting::withOpacity(GistStyle::lavender(), 0.15), 36);
}

}  // namespace

QStringList GistScene::accessibleTexts() const {
    QStringList out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (orbit && i == orbitReadingIndex) out.append(orbit->accessibleLabel);
        if (!texts[i].text.isEmpty()) out.append(texts[i].text);
    }
    if (orbit && orbitReadingIndex >= texts.size()) out.append(orbit->accessibleLabel);
    return out;
}

const GistScene::Text* GistScene::findText(const QString& text) const {
    for (const Text& item : texts) {
        if (item.text == text) return &item;
    }
    return nullptr;
}

namespace GistView {

GistScene layOut(const GistEntry& entry, WidgetFamily family, Timestamp now) {
    ViewFonts::registerBundled();
    const Fonts fonts;
    GistScene scene;
    scene.family = family;
    scene.size = TavrikGistWidget::familySize(family);
    if (family == WidgetFamily::systemMedium) {
        layOutMedium(scene, entry, now, fonts);
    } else {
        layOutSmall(scene, entry, fonts);
    }
    return scene;
}

void paint(QPainter& painter, const GistScene& scene, const PimmoArtwork* artwork) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The glow reaches past the edge; nothing is drawn outside the widget.
    painter.setClipRect(QRectF(QPointF(0, 0), scene.size), Qt::IntersectClip);
    paintBackground(painter, scene.size);
    const PimmoArtwork& mascot = artwork ? *artwork : PimmoArtwork::shared();
    if (mascot.isAvailable()) {
        mascot.paint(painter, scene.mascot);
    } else {
        SymbolCatalog::paint(painter, scene.mascot, QString::fromLatin1(kFallbackMascot), GistStyle::lavender());
    }
    if (scene.orbit) paintOrbit(painter, *scene.orbit);
    for (const Symbol& symbol : scene.symbols)
        SymbolCatalog::paint(painter, symbol.frame, symbol.name, symbol.colour, symbol.weight);
    for (const Text& text : scene.texts) paintText(painter, text);
    painter.restore();
}

QImage render(const GistScene& scene, double devicePixelRatio, const PimmoArtwork* artwork) {
    const QSize pixels(qCeil(scene.size.width() * devicePixelRatio - 1e-6),
                       qCeil(scene.size.height() * devicePixelRatio - 1e-6));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, scene, artwork);
    return image;
}

}  // namespace GistView
