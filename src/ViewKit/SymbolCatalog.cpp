/*
 * Turns symbol names into tinted pictures. The manifest is parsed once into recipes; a recipe's
 * SVG layers are drawn in order into a transparent image, whose colour is then replaced while its
 * alpha stays. On the GUI thread the results go through QPixmapCache, on other threads through a
 * mutex-guarded table of images, and painting picks between the two by the current thread. The
 * icon engines hold theme colours or a drawing function rather than finished pixels, so a QIcon
 * resolves its colours again at each drawing.
 */
#include "ViewKit/SymbolCatalog.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>
#include <QThread>
#include <QtMath>

#include <functional>
#include <vector>

Q_LOGGING_CATEGORY(lcSymbols, "tavrik.symbols")

namespace {

const QString kRoot = QStringLiteral(":/icons/");

// One SVG file of a recipe. The offsets are fractions of the whole box, not of the scaled layer,
// positive to the right and downwards.
struct Layer {
    QString file;
    double scale = 1;
    double dx = 0;
    double dy = 0;
    bool knockout = false;
};

struct Manifest {
    QStringList names;
    QHash<QString, std::vector<Layer>> recipes;
};

// Layer grammar: T/outline/NAME, T/filled/NAME (Tabler), L/NAME (Lucide), X/NAME (our own),
// then optionally @scale, +dx-dy (fractions of the box) and a trailing "!" for a knock-out.
std::vector<Layer> parseRecipe(const QString& recipe) {
    // The name is matched lazily because "-" and "." are legal in it: a greedy match would swallow
    // an offset such as -0.1-0.2. The two offsets are captured together or not at all, so group 4
    // also vouches for group 5.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(T|L|X)/([\w/.-]+?)(?:@([\d.]+))?(?:([+-][\d.]+)([+-][\d.]+))?(!)?$)"));
    static const QHash<QString, QString> folders{{QStringLiteral("T"), QStringLiteral("tabler/")},
                                                 {QStringLiteral("L"), QStringLiteral("lucide/")},
                                                 {QStringLiteral("X"), QStringLiteral("own/")}};
    std::vector<Layer> layers;
    for (const QString& part : recipe.split(QLatin1Char('|'))) {
        const QRegularExpressionMatch match = pattern.match(part.trimmed());
        if (!match.hasMatch()) return {};  // a malformed recipe is no recipe
        Layer layer;
        layer.file = kRoot + folders.value(match.captured(1)) + match.captured(2) + QStringLiteral(".svg");
        if (match.hasCaptured(3)) layer.scale = match.captured(3).toDouble();
        if (match.hasCaptured(4)) {
            layer.dx = match.captured(4).toDouble();
            layer.dy = match.captured(5).toDouble();
        }
        layer.knockout = match.hasCaptured(6);
        layers.push_back(layer);
    }
    return layers;
}

// Read on the first call and constant from then on, so references into it stay valid. If the file
// cannot be opened the manifest is empty and every name counts as unknown. Lines without exactly
// two columns, or with a malformed recipe, are left out of both the list and the table.
const Manifest& manifest() {
    static const Manifest loaded = [] {
        Manifest result;
        QFile file(kRoot + QStringLiteral("manifest.tsv"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return result;
        QTextStream lines(&file);
        while (!lines.atEnd()) {
            const QStringList columns = lines.readLine().split(QLatin1Char('\t'));
            if (columns.size() != 2) continue;
            std::vector<Layer> layers = parseRecipe(columns[1]);
            if (layers.empty()) continue;
            result.names.append(columns[0]);
            result.recipes.insert(columns[0], std::move(layers));
        }
        return result;
    }();
    return loaded;
}

// A file that cannot be opened is remembered as empty bytes and not tried again. The reference
// points into the hash, where a later insertion can move it, so callers should copy the bytes
// before asking for another file.
const QByteArray& svgBytes(const QString& file) {
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(file);
    if (it == cache.end()) {
        QFile source(file);
        it = cache.insert(file, source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray());
    }
    return *it;
}

void drawLayers(QPainter& painter, const std::vector<Layer>& layers, int devicePixels, double stroke) {
    for (const Layer& layer : layers) {
        // A copy, because the stroke width is written into it; the cached bytes must keep their
        // original "2" for the next weight.
        QByteArray svg = svgBytes(layer.file);
        // Stroke icons declare stroke-width="2" on their root: set the weight there, divided by
        // the layer's scale so that a scaled layer keeps the weight of the others.
        svg.replace("stroke-width=\"2\"",
                    "stroke-width=\"" + QByteArray::number(stroke / layer.scale, 'f', 3) + '"');
        QSvgRenderer renderer(svg);
        // An invalid layer is only logged: the remaining layers are still drawn, so the symbol
        // appears without that part.
        if (!renderer.isValid())
            qCWarning(lcSymbols, "symbol layer %s is missing or broken", qUtf8Printable(layer.file));
        // With 100 device pixels, scale 0.5 and offsets +0.25-0.25, the side is 50, the left edge
        // 25 + 25 = 50 and the top 25 - 25 = 0: the upper right quarter.
        const double side = devicePixels * layer.scale;
        const QRectF box((devicePixels - side) / 2 + layer.dx * devicePixels,
                         (devicePixels - side) / 2 + layer.dy * devicePixels, side, side);
        // A knock-out erases what is already in the image, so it cuts only the layers listed
        // before it; later layers are drawn whole over the hole. The mode is set for every layer,
        // or a knock-out would carry over to the next.
        painter.setCompositionMode(layer.knockout ? QPainter::CompositionMode_DestinationOut
                                                  : QPainter::CompositionMode_SourceOver);
        renderer.render(&painter, box);
    }
}

// The crossed box an unknown name draws, so that it is seen rather than left blank.
void drawMissing(QPainter& painter, int devicePixels) {
    // Laid out on the same 24-unit grid as the stroke widths. Black is only a placeholder, since
    // the caller tints the result.
    const double unit = devicePixels / 24.0;
    painter.setPen(QPen(Qt::black, 1.75 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF box(3 * unit, 3 * unit, 18 * unit, 18 * unit);
    painter.drawRoundedRect(box, 3 * unit, 3 * unit);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

double applicationRatio() {
    // Under a plain QCoreApplication there is no device pixel ratio to ask for, hence the cast
    // before the qApp call.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
}

// Resolves its colours each time it draws, so an icon made once follows the appearance.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, ThemeColor colour, ThemeColor disabled, int weight)
        : name_(std::move(name)), colour_(colour), disabled_(disabled), weight_(weight) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        SymbolCatalog::paint(*painter, rect, name_, colourFor(mode), weight_);
    }
    // QIcon::pixmap(size, ratio) asks for device pixels here.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        const int side = qMin(size.width(), size.height());
        // The size arrives in device pixels, while icon() takes logical ones and multiplies by the
        // ratio again: 48 at scale 2 is passed as 24 and rendered at 48. The result is square even
        // when the size asked for is not.
        return SymbolCatalog::icon(name_, qMax(1, qRound(side / scale)), colourFor(mode), weight_, scale);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return QStringLiteral("SymbolIconEngine"); }

private:
    // Only the disabled mode has a colour of its own; active and selected icons use the normal
    // one.
    QColor colourFor(QIcon::Mode mode) const { return (mode == QIcon::Disabled ? disabled_ : colour_).resolved(); }

    QString name_;
    ThemeColor colour_;
    ThemeColor disabled_;
    int weight_;
};

// Draws with a function each time the icon is drawn.
class PaintedIconEngine final : public QIconEngine {
public:
    explicit PaintedIconEngine(std::function<void(QPainter&, const QRectF&)> paint) : paint_(std::move(paint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        // The function may change the pen, brush or transform, so it runs between save and restore
        // on a painter that belongs to someone else.
        paint_(*painter, QRectF(rect));
        painter->restore();
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        QPixmap pixmap(size);
        // Set before the painter is opened, so that the function draws in logical units: 48 device
        // pixels at scale 2 give it a rectangle 24 wide, as it would get on screen.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint_(painter, QRectF(QPointF(0, 0), QSizeF(size) / scale));
        return pixmap;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new PaintedIconEngine(*this); }
    QString key() const override { return QStringLiteral("PaintedIconEngine"); }

private:
    std::function<void(QPainter&, const QRectF&)> paint_;
};

}  // namespace

namespace SymbolCatalog {

QStringList names() {
    return manifest().names;
}

bool contains(const QString& name) {
    return manifest().recipes.contains(name);
}

double strokeFor(int fontWeight) {
    // Tested from the heaviest down, so a weight between two names takes the lighter one's stroke:
    // 650 gives 2.25.
    if (fontWeight >= QFont::Bold) return 2.5;
    if (fontWeight >= QFont::DemiBold) return 2.25;
    if (fontWeight >= QFont::Medium) return 2.0;
    return 1.75;
}

QImage render(const QString& name, int devicePixels, const QColor& colour, int fontWeight) {
    QImage image(qMax(1, devicePixels), qMax(1, devicePixels), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the tint below relies on untouched ones having zero
    // alpha.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    auto recipe = manifest().recipes.constFind(name);
    if (recipe == manifest().recipes.constEnd()) {
        qCWarning(lcSymbols, "unknown symbol name \"%s\"", qUtf8Printable(name));
        drawMissing(painter, image.width());
    } else {
        drawLayers(painter, *recipe, image.width(), strokeFor(fontWeight));
    }
    // Tint: keep the alpha, replace the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Source-in multiplies the colour by the alpha already there, so a translucent colour gives a
    // translucent icon. It also replaces the mode the last layer left set, which might be a
    // knock-out.
    painter.fillRect(image.rect(), colour);
    painter.end();
    return image;
}

namespace {

// Both the pixel count and the ratio are needed: 24 logical pixels at 2 and 48 at 1 render alike,
// but their pictures carry different ratios. The colour is the resolved one with its alpha, so
// light and dark get separate entries. The prefix keeps these keys apart from others in the
// application-wide pixmap cache.
QString cacheKey(const QString& name, int devicePixels, double ratio, const QColor& colour, int fontWeight) {
    return QStringLiteral("symbol|") + name + QLatin1Char('|') + QString::number(devicePixels) + QLatin1Char('|') +
           QString::number(ratio) + QLatin1Char('|') + QString::number(colour.rgba(), 16) + QLatin1Char('|') +
           QString::number(fontWeight);
}

bool onGuiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Symbols drawn into a picture on a pool thread (a map's resting picture) cannot use the GUI
// thread's pixmap cache; they keep rendered images of their own, a few hundred at most.
QImage threadedIcon(const QString& name, int pixelSize, const QColor& colour, int fontWeight, double ratio) {
    static QMutex mutex;
    static QHash<QString, QImage> images;
    const int devicePixels = qMax(1, qCeil(pixelSize * ratio - 1e-6));
    const QString key = cacheKey(name, devicePixels, ratio, colour, fontWeight);
    // Rendered under the lock too: pictures drawn in bands ask on several threads at once, and
    // the symbols' sources are read through a cache of their own.
    const QMutexLocker lock(&mutex);
    const auto found = images.constFind(key);
    if (found != images.constEnd()) return *found;
    QImage image = render(name, devicePixels, colour, fontWeight);
    image.setDevicePixelRatio(ratio);
    // The whole table is dropped when full instead of tracking use. Images handed out earlier stay
    // valid, as QImage shares its data by reference count.
    if (images.size() >= 512) images.clear();
    images.insert(key, image);
    return image;
}

}  // namespace

QPixmap icon(const QString& name, int pixelSize, const QColor& colour, int fontWeight,
             double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : applicationRatio();
    // Rounded up so that a fractional size is never rendered too small. The tiny subtraction
    // absorbs floating-point error: a product a hair above 30 gives 30, not 31, while 30.5 still
    // gives 31.
    const int devicePixels = qMax(1, qCeil(pixelSize * ratio - 1e-6));
    const QString key = cacheKey(name, devicePixels, ratio, colour, fontWeight);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(render(name, devicePixels, colour, fontWeight));
        pixmap.setDevicePixelRatio(ratio);  // before caching: the cached pixmap is returned as it is
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour, int fontWeight) {
    const double side = qMin(box.width(), box.height());
    if (side <= 0) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (onGuiThread()) {
        // A box 20 by 15.5 has a side of 15.5 and asks for a 16-pixel icon, 32 device pixels at
        // ratio 2, which is scaled down smoothly into the exact target. Whole sizes also keep the
        // number of cache entries down.
        const QPixmap pixmap = icon(name, qCeil(side - 1e-6), colour, fontWeight, ratio);
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    } else {
        const QImage image = threadedIcon(name, qCeil(side - 1e-6), colour, fontWeight, ratio);
        painter.drawImage(target, image, QRectF(image.rect()));
    }
    painter.restore();
}

QIcon qicon(const QString& name, const ThemeColor& colour, const ThemeColor& disabledColour, int fontWeight) {
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name, colour, disabledColour, fontWeight));
}

QIcon painted(std::function<void(QPainter&, const QRectF&)> paint) {
    return QIcon(new PaintedIconEngine(std::move(paint)));
}

}  // namespace SymbolCatalog
