#include "Onboarding/OnboardingArtwork.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "Onboarding/OnboardingParts.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/MotionCurves.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"

// --- OnboardingArtworkCache

OnboardingArtworkCache::OnboardingArtworkCache(Loader loader) : loader_(std::move(loader)) {}

OnboardingPicture OnboardingArtworkCache::picture(const QString& name) {
    const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == name; });
    if (hit != entries_.end()) {
        entries_.splice(entries_.begin(), entries_, hit);
        return entries_.front().second;
    }
    OnboardingPicture loaded = loader_ ? loader_(name) : nullptr;
    if (!loaded) return nullptr;
    entries_.emplace_front(name, loaded);
    while (static_cast<int>(entries_.size()) > kCapacity) entries_.pop_back();
    return loaded;
}

bool OnboardingArtworkCache::contains(const QString& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == name; });
}

OnboardingArtworkCache& OnboardingArtworkCache::shared() {
    static OnboardingArtworkCache cache(&OnboardingArtworkCache::loadResource);
    return cache;
}

OnboardingPicture OnboardingArtworkCache::loadResource(const QString& name) {
    const QString path = QStringLiteral(":/onboarding/") + name + QStringLiteral(".svg");
    if (!QFile::exists(path)) return nullptr;
    auto renderer = std::make_shared<QSvgRenderer>(path);
    if (!renderer->isValid() || renderer->viewBoxF().isEmpty()) return nullptr;
    return renderer;
}

// --- OnboardingArtworkPanel

namespace {

constexpr double kFadeSeconds = 0.24;
constexpr double kInset = 34;

QColor rgb(double red, double green, double blue, double alpha = 1) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

// `picture` scaled to cover `frame` (its overflow cut by the panel), centred.
QRectF filling(const QSizeF& picture, const QRectF& frame) {
    const double scale = std::max(frame.width() / picture.width(), frame.height() / picture.height());
    const QSizeF size = picture * scale;
    return {frame.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

void paintBackdrop(QPainter& painter, const OnboardingPicture& backdrop, const QRectF& box,
                   const QRectF& frame) {
    if (backdrop) {
        backdrop->render(&painter, box);
        return;
    }
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, rgb(0.13, 0.10, 0.23));
    gradient.setColorAt(1, rgb(0.30, 0.22, 0.45));
    painter.fillRect(frame, gradient);
}

void paintScrim(QPainter& painter, const QRectF& frame) {
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, rgb(0, 0, 0, 0.04));
    gradient.setColorAt(0.5, rgb(0, 0, 0, 0));
    gradient.setColorAt(1, rgb(0, 0, 0, 0.39));
    painter.fillRect(frame, gradient);
}

void paintMascot(QPainter& painter, const OnboardingPicture& mascot, const QRectF& box, double ratio,
                 const PimmoArtwork& fallback) {
    if (!mascot) {
        fallback.paint(painter, box);
        return;
    }
    const QSizeF size = box.size();
    const QPointF topLeft = box.topLeft();
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter picture(&image);
        picture.setRenderHint(QPainter::Antialiasing);
        mascot->render(&picture, QRectF(QPointF(0, 0), size));
    }
    Painting::drawShadow(painter, image, topLeft, rgb(0.69, 0.55, 1.0, 0.34), 27, QPointF(0, 15));
    painter.drawImage(topLeft, image);
}

QFont brandFont() {
    return OnboardingFonts::font(12, QFont::Bold, true, 2.2);
}
QFont closingFont() {
    return OnboardingFonts::font(13, QFont::Medium, false);
}
QFont taglineFont() {
    return OnboardingFonts::font(24, QFont::DemiBold, true);
}
constexpr double kBrandSymbol = 14 * 1.15;
// The least room kept between the mascot and the texts above and below it.
constexpr double kMascotClearance = 8;

// The brand row, the tagline and the closing line.
void paintTexts(QPainter& painter, const OnboardingRules::Artwork& artwork, const OnboardingArtworkPanel::Parts& parts) {
    const QColor brand = rgb(1, 1, 1, 0.95);
    const QRectF symbolBox(parts.brand.left(), parts.brand.center().y() - kBrandSymbol / 2, kBrandSymbol, kBrandSymbol);
    SymbolCatalog::paint(painter, symbolBox, QStringLiteral("circle.hexagongrid.fill"), brand, QFont::DemiBold);
    painter.setFont(brandFont());
    painter.setPen(brand);
    painter.drawText(QRectF(symbolBox.right() + 8, parts.brand.top(), parts.brand.right() - symbolBox.right() - 8,
                            parts.brand.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("TAVRIK"));

    painter.setFont(closingFont());
    painter.setPen(rgb(1, 1, 1, 0.78));
    painter.drawText(parts.closing, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(OnboardingRules::kClosingLine));

    painter.setPen(Qt::white);
    OnboardingTextLayout::draw(painter, QString::fromUtf8(artwork.tagline), taglineFont(), parts.tagline.topLeft(),
                               parts.tagline.width());
}

}  // namespace

OnboardingArtworkPanel::OnboardingArtworkPanel(ViewEnvironment environment, OnboardingArtworkCache* cache,
                                               QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      cache_(cache ? *cache : OnboardingArtworkCache::shared()),
      motion_(new MotionValues(this, environment)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    AccessibleItems::makePicture(this);
    setAccessibleName(QString::fromUtf8(OnboardingRules::artwork(page_).accessibleDescription));
    motion_->set("fade", 1, Animation::none());
    motion_->setFrameHook([this] {
        if (!motion_->isAnimating() && leaving_) {
            leaving_.reset();
            previous_.reset();
        }
    });
}

OnboardingArtworkPanel::~OnboardingArtworkPanel() = default;

void OnboardingArtworkPanel::setPage(OnboardingPage page, bool animated) {
    if (page == page_) return;
    std::optional<std::pair<OnboardingPage, QImage>> shown = std::move(current_);
    current_.reset();
    const OnboardingPage leaving = page_;
    page_ = page;
    AccessibleNames::setName(this, QString::fromUtf8(OnboardingRules::artwork(page).accessibleDescription));
    const Animation fade =
        animated ? Animation::easeOut(kFadeSeconds).unlessReduced(motion_->reduceMotion()) : Animation::none();
    motion_->set("fade", 0, Animation::none());
    motion_->set("fade", 1, fade);
    // After the restart above, which ends any fade still running.
    leaving_ = leaving;
    previous_ = std::move(shown);
    if (!motion_->isAnimating()) {
        leaving_.reset();
        previous_.reset();
    }
    update();
}

void OnboardingArtworkPanel::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    current_.reset();
    previous_.reset();
    update();
}

bool OnboardingArtworkPanel::isFading() const {
    return leaving_.has_value() && motion_->isAnimating();
}

QImage OnboardingArtworkPanel::render(OnboardingPage page, const QSize& size, double ratio) {
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (size.isEmpty()) return image;
    const OnboardingRules::Artwork artwork = OnboardingRules::artwork(page);
    const QRectF frame(QPointF(0, 0), QSizeF(size));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Parts parts = partsAt(page, size);
    paintBackdrop(painter, cache_.picture(QString::fromUtf8(artwork.backdrop)), parts.backdrop, frame);
    paintScrim(painter, frame);
    paintMascot(painter, cache_.picture(QString::fromUtf8(artwork.mascot)), parts.mascot, ratio,
                environment_.mascotArtwork());
    paintTexts(painter, artwork, parts);
    if (cornerRadius_ > 0) {
        // Only the leading corners are the card's; the trailing edge meets the content column.
        // Everything outside them goes, the picture's last row of pixels too where the panel ends
        // inside it (a height that is no whole number of pixels at this ratio).
        QPainterPath outside;
        outside.addRect(QRectF(QPointF(0, 0), QSizeF(image.size()) / ratio));
        outside = outside.subtracted(Painting::roundedRect(frame.adjusted(0, 0, cornerRadius_ * 2, 0), cornerRadius_));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(outside, Qt::black);
    }
    return image;
}

OnboardingArtworkPanel::Parts OnboardingArtworkPanel::partsAt(OnboardingPage page, const QSizeF& size) {
    const OnboardingRules::Artwork artwork = OnboardingRules::artwork(page);
    Parts parts;
    const OnboardingPicture backdrop = cache_.picture(QString::fromUtf8(artwork.backdrop));
    parts.backdrop = backdrop ? filling(backdrop->viewBoxF().size(), QRectF(QPointF(0, 0), size))
                              : QRectF(QPointF(0, 0), size);
    const double width = std::max(1.0, size.width() - 2 * kInset);
    const double brandHeight = std::max(kBrandSymbol, QFontMetricsF(brandFont()).height());
    const double brandWidth = kBrandSymbol + 8 + QFontMetricsF(brandFont()).horizontalAdvance(QStringLiteral("TAVRIK"));
    parts.brand = QRectF(kInset, kInset, brandWidth, brandHeight);

    const QFontMetricsF closing(closingFont());
    const double closingHeight = closing.height();
    parts.closing = QRectF(kInset, size.height() - kInset - closingHeight, width, closingHeight);
    // The tagline wraps within the column and grows upward from above the closing line.
    const double taglineHeight =
        OnboardingTextLayout::height(QString::fromUtf8(artwork.tagline), taglineFont(), width);
    parts.tagline = QRectF(kInset, parts.closing.top() - 8 - taglineHeight, width, taglineHeight);
    for (const QRectF& gap : OnboardingTextLayout::wordGaps(QString::fromUtf8(artwork.tagline), taglineFont(), width))
        parts.wordGaps.push_back(gap.translated(parts.tagline.topLeft()));
    // The closing line stands on one line, centred on its height.
    const QString closingText = QString::fromUtf8(OnboardingRules::kClosingLine);
    for (const QRectF& gap : OnboardingTextLayout::wordGaps(closingText, closingFont(), 1e6))
        parts.wordGaps.push_back(gap.translated(parts.closing.left(), parts.closing.center().y() - gap.height() / 2));

    // The mascot: 0.89 of the width in its picture's proportions (the shared mascot, square, at
    // 0.68), centred 5 points above the middle. Where that would reach the brand row or the
    // tagline (a short panel), it is as large as the room between them allows, centred there.
    const OnboardingPicture mascot = cache_.picture(QString::fromUtf8(artwork.mascot));
    QSizeF box = mascot ? QSizeF(0.89 * size.width(), 0.89 * size.width() * mascot->viewBoxF().height() /
                                                          mascot->viewBoxF().width())
                        : QSizeF(0.68 * size.width(), 0.68 * size.width());
    const QPointF middle(size.width() / 2, size.height() / 2 + (mascot ? -5 : 0));
    QRectF placed(middle - QPointF(box.width() / 2, box.height() / 2), box);
    const double top = parts.brand.bottom() + kMascotClearance;
    const double bottom = parts.tagline.top() - kMascotClearance;
    if (placed.top() < top || placed.bottom() > bottom) {
        const double room = std::max(0.0, bottom - top);
        if (box.height() > room) box = box * (room / box.height());
        placed = QRectF(QPointF(middle.x() - box.width() / 2, (top + bottom) / 2 - box.height() / 2), box);
    }
    parts.mascot = placed;
    return parts;
}

const QImage& OnboardingArtworkPanel::picture(OnboardingPage page) {
    const double ratio = devicePixelRatioF();
    if (current_ && current_->first == page && current_->second.size() == (QSizeF(size()) * ratio).toSize())
        return current_->second;
    current_ = std::make_pair(page, render(page, size(), ratio));
    return current_->second;
}

void OnboardingArtworkPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double fade = std::clamp(motion_->value("fade", 1), 0.0, 1.0);
    if (leaving_ && previous_ && fade < 1) {
        painter.setOpacity(1 - fade);
        painter.drawImage(QPointF(0, 0), previous_->second);
    }
    painter.setOpacity(fade);
    painter.drawImage(QPointF(0, 0), picture(page_));
}

void OnboardingArtworkPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    current_.reset();
    previous_.reset();
}
