#include "Onboarding/OnboardingView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QRadialGradient>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "Onboarding/OnboardingAccessCard.h"
#include "Onboarding/OnboardingArtwork.h"
#include "Onboarding/OnboardingParts.h"
#include "Onboarding/OnboardingScanChoices.h"
#include "Scanning/FinderActions.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AlertBoxes.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/Theme.h"

namespace {

constexpr double kCardRadius = 28;
constexpr double kPageSeconds = 0.22;
constexpr double kDropSeconds = 0.18;
constexpr int kColumnPadding = 45;

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// What a page is read as: its title, then what it asks, on a line of its own.
QString pageSpeech(OnboardingPage page) {
    return fromUtf8(OnboardingRules::title(page)) + QLatin1Char('\n') + fromUtf8(OnboardingRules::text(page));
}

}  // namespace

namespace OnboardingViewParts {

// The content column: the surface colour, its trailing corners the card's.
class CardColumn : public QWidget {
public:
    explicit CardColumn(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        painter.fillPath(Painting::roundedRect(frame.adjusted(-2 * kCardRadius, 0, 0, 0), kCardRadius),
                         QColor(Theme::surface()));
    }
};

// The card's hairline border, over both columns.
class CardFrame : public QWidget {
public:
    explicit CardFrame(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibleItems::setHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Painting::strokeInside(painter, Painting::roundedRect(QRectF(rect()), kCardRadius), 1,
                               Painting::withOpacity(Theme::border(), 0.68));
    }
};

// What the card shows while a drag hovers over the guide: the mascot and an invitation inside a
// dashed accent line. It takes no pointer events, so the card under it stays as it was.
class DropOverlay : public QWidget {
public:
    DropOverlay(QWidget* parent, const ViewEnvironment& environment)
        : QWidget(parent), artwork_(environment.mascotArtwork()), motion_(new MotionValues(this, environment)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        motion_->set("shown", 0, Animation::none());
        motion_->setFrameHook([this] {
            if (!motion_->isAnimating() && motion_->value("shown") <= 0) hide();
        });
        hide();
    }

    void setTargeted(bool targeted) {
        // The target first: showing runs the frame hook, which hides an overlay that is neither
        // moving nor shown.
        motion_->set("shown", targeted ? 1 : 0, Animation::easeOut(kDropSeconds));
        if (targeted) {
            show();
            raise();
        }
        update();
    }
    double shown() const { return motion_->value("shown"); }

protected:
    void paintEvent(QPaintEvent*) override {
        const double opacity = std::clamp(motion_->value("shown"), 0.0, 1.0);
        if (opacity <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        const QRectF frame(rect());
        painter.fillPath(Painting::roundedRect(frame, kCardRadius), Painting::withOpacity(Theme::surface(), 0.97));

        const QFont titleFont = OnboardingFonts::font(28, QFont::Bold, true);
        const QFont textFont = OnboardingFonts::font(14, QFont::Normal, false);
        const double titleHeight = QFontMetricsF(titleFont).height();
        const double textHeight = QFontMetricsF(textFont).height();
        const double mascot = 110;
        const double spacing = 13;
        const double block = mascot + spacing + titleHeight + spacing + textHeight;
        double y = frame.center().y() - block / 2;
        artwork_.paint(painter, QRectF(frame.center().x() - mascot / 2, y, mascot, mascot));
        y += mascot + spacing;
        painter.setFont(titleFont);
        painter.setPen(QColor(Theme::ink()));
        painter.drawText(QRectF(0, y, frame.width(), titleHeight), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromUtf8(OnboardingRules::kDropOverlayTitle));
        y += titleHeight + spacing;
        painter.setFont(textFont);
        painter.setPen(QColor(Theme::secondary()));
        painter.drawText(QRectF(0, y, frame.width(), textHeight), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromUtf8(OnboardingRules::kDropOverlayText));

        // The card's own corner, on a rectangle 8 points inside it.
        const QPainterPath dashed = Painting::roundedRect(frame.adjusted(8, 8, -8, -8), kCardRadius);
        Painting::strokeInside(painter, dashed, Painting::dashedPen(Theme::accent(), 2, {9, 6}));
    }

private:
    const PimmoArtwork& artwork_;
    MotionValues* motion_;
};

// The change from one page to the next, over the content column in one ease-out of 0.22 s: the
// header and the footer cross-fade from their old look to the new one (the step colours, the
// counter, Back, the forward title, the status line), the page that leaves fades out while it
// shrinks to 0.985 of its size and the page that comes fades in while it grows from there. Drawn
// from pictures of the column's parts before and after the change; the real column shows once
// the change is over.
class PageTransition : public QWidget {
public:
    using Part = PagePart;
    // The header, the page and the footer.
    using Parts = std::array<PagePart, 3>;
    static constexpr size_t kPage = 1;

    PageTransition(QWidget* parent, const ViewEnvironment& environment)
        : QWidget(parent), motion_(new MotionValues(this, environment)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibleItems::setHidden(this);
        motion_->set("progress", 1, Animation::none());
        motion_->setFrameHook([this] {
            if (!motion_->isAnimating()) hide();
        });
        hide();
    }

    // Whether a change now is drawn at all: under reduce motion the column changes at once.
    bool animates() const { return !motion_->reduceMotion(); }

    void start(Parts leaving, Parts coming) {
        if (!animates()) return;
        // Room for each part where it was, where it goes and, for a part that moves, on its way.
        QRect area;
        for (size_t i = 0; i < leaving.size(); ++i) {
            area = area.united(leaving[i].rect).united(coming[i].rect);
            if (i != kPage)
                area = area.united(leaving[i].rect.translated(coming[i].rect.topLeft() - leaving[i].rect.topLeft()))
                           .united(coming[i].rect.translated(leaving[i].rect.topLeft() - coming[i].rect.topLeft()));
        }
        setGeometry(area);
        for (size_t i = 0; i < leaving.size(); ++i) {
            leaving[i].rect.translate(-area.topLeft());
            coming[i].rect.translate(-area.topLeft());
        }
        leaving_ = std::move(leaving);
        coming_ = std::move(coming);
        // Moving first: a still value runs the frame hook, which hides a change that is not moving.
        motion_->set("progress", 0, Animation::none());
        motion_->set("progress", 1, Animation::easeOut(kPageSeconds));
        show();
        raise();
        update();
    }
    void finish() {
        motion_->set("progress", 1, Animation::none());
        hide();
    }
    bool isRunning() const { return isVisible() && motion_->isAnimating(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const double t = std::clamp(motion_->value("progress", 1), 0.0, 1.0);
        // Each column is drawn whole on a clear picture of its own, and the two are mixed (the new
        // one weighted by t over the old one) before they are laid on the surface: what both show
        // in one place stays as it is throughout, where two fades laid one after the other would
        // let the surface through it halfway.
        const double ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        for (QImage* picture : {&leavingPicture_, &comingPicture_}) {
            if (picture->size() != pixels) {
                *picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                picture->setDevicePixelRatio(ratio);
            }
            picture->fill(Qt::transparent);
        }
        {
            // Each page shows between the header and the footer where they stand now, as it does
            // in the column: a footer moving up passes over no line of the page that leaves.
            const double headerBottom = at(0, t)->y() + leaving_[0].image.deviceIndependentSize().height();
            const QRectF between(0, headerBottom, width(), at(2, t)->y() - headerBottom);
            QPainter leaving(&leavingPicture_);
            leaving.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainter coming(&comingPicture_);
            coming.setRenderHint(QPainter::SmoothPixmapTransform);
            for (size_t i = 0; i < leaving_.size(); ++i) {
                for (QPainter* painter : {&leaving, &coming}) {
                    if (i == kPage)
                        painter->setClipRect(between);
                    else
                        painter->setClipping(false);
                }
                draw(leaving, leaving_[i], at(i, t), i == kPage ? 1 - 0.015 * t : 1);
                draw(coming, coming_[i], at(i, t), i == kPage ? 0.985 + 0.015 * t : 1);
            }
        }
        {
            QPainter mix(&leavingPicture_);
            mix.setCompositionMode(QPainter::CompositionMode_Source);
            mix.setOpacity(t);
            mix.drawImage(QPointF(0, 0), comingPicture_);
        }
        QPainter painter(this);
        painter.fillRect(rect(), QColor(Theme::surface()));
        painter.drawImage(QPointF(0, 0), leavingPicture_);
    }

private:
    // Where part `index` of both columns is drawn at `t`. The page that leaves stays where it was
    // and the one that comes where it will be; the header and the footer move as one from their
    // old place to their new one (the access page sits closer to the card's edges), so that the
    // old and the new look of each are mixed in one place rather than shown twice, apart.
    std::optional<QPointF> at(size_t index, double t) const {
        if (index == kPage) return std::nullopt;
        const QPointF from = leaving_[index].rect.topLeft();
        const QPointF to = coming_[index].rect.topLeft();
        // On whole pixels of the screen, so the pictures stay as sharp as the column they show.
        const double ratio = devicePixelRatioF();
        const QPointF place = from + (to - from) * t;
        return QPointF(std::round(place.x() * ratio) / ratio, std::round(place.y() * ratio) / ratio);
    }
    // `part` with its top-left corner at `topLeft` (else at its own place), scaled about its centre.
    static void draw(QPainter& painter, const Part& part, const std::optional<QPointF>& topLeft, double scale) {
        if (part.image.isNull()) return;
        const QSizeF size = part.image.deviceIndependentSize();
        const QPointF origin = topLeft.value_or(QPointF(part.rect.topLeft()));
        const QPointF centre = origin + QPointF(size.width() / 2, size.height() / 2);
        painter.save();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.drawImage(QPointF(-size.width() / 2, -size.height() / 2), part.image);
        painter.restore();
    }

    MotionValues* motion_;
    Parts leaving_;
    Parts coming_;
    // Both columns as drawn in the last frame; the first then holds their mix.
    QImage leavingPicture_;
    QImage comingPicture_;
};

}  // namespace OnboardingViewParts

using namespace OnboardingViewParts;

OnboardingView::OnboardingView(std::unique_ptr<OnboardingModel> model, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      environment_(environment) {
    setAcceptDrops(true);
    // Small enough for the room a short screen leaves (the card and its pages then compact and
    // scroll), so the card never runs past the window's edge.
    setMinimumSize(480, 320);

    artwork_ = new OnboardingArtworkPanel(environment_, nullptr, this);
    artwork_->setCornerRadius(kCardRadius);

    column_ = new CardColumn(this);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setSpacing(0);
    header_ = new OnboardingHeader(model_->isWelcomeGuide(), column_);
    columnLayout_->addWidget(header_);
    footer_ = new OnboardingFooter(column_);
    columnLayout_->addWidget(footer_);
    transition_ = new PageTransition(column_, environment_);

    frame_ = new CardFrame(this);
    dropOverlay_ = new DropOverlay(this, environment_);

    connect(header_, &OnboardingHeader::stepChosen, this, [this](OnboardingPage step) { model_->showPage(step); });
    connect(header_, &OnboardingHeader::closeRequested, this, &OnboardingView::closeRequested);
    connect(footer_, &OnboardingFooter::backRequested, this, [this] { model_->goBack(); });
    connect(footer_, &OnboardingFooter::forwardRequested, this, [this] {
        if (model_->flow().page == OnboardingPage::review)
            revealChoices();
        else
            model_->goForward();
    });
    connect(model_.get(), &OnboardingModel::stateChanged, this, [this] { refresh_.request(); });

    // Return belongs to one control at a time: the forward button, or the review page's primary
    // choice. Escape closes the welcome guide only.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &OnboardingView::pressDefault);
    }
    if (model_->isWelcomeGuide()) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, this, &OnboardingView::closeRequested);
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) model_->applicationBecameActive();
    });
    // A button the pointer gave the focus shows no ring, and then Return is the page's.
    ButtonKeys::returnFollowsTheRing(this);

    refresh_.runNow();
}

OnboardingView::~OnboardingView() {
    if (alert_) {
        alert_->disconnect(this);
        if (alertHost_) alertHost_->dismiss(kAlertKey);
    }
}

QWidget* OnboardingView::card() const {
    return frame_;
}

QWidget* OnboardingView::dropOverlay() const {
    return dropOverlay_;
}

OnboardingAccessCard* OnboardingView::accessCard() const {
    return accessCard_;
}

OnboardingScanChoiceList* OnboardingView::scanChoices() const {
    return scanChoices_;
}

// --- Refreshing from the model

void OnboardingView::refreshNow() {
    refresh_.runNow();
}

void OnboardingView::refresh() {
    const OnboardingState::Flow& flow = model_->flow();
    const OnboardingState::Access& access = model_->access();
    // The forward button keeps the keyboard across pages and may take another name ("Choose what
    // to scan"): said after the page.
    const ScreenReader::Renaming renaming(footer_->forwardButton());
    // A new page changes the header and the footer inside the column's animation: their look
    // before the change is kept for it.
    const bool pageChanges = shownPage_ != flow.page;
    std::optional<PageTransition::Parts> leaving;
    if (pageChanges) transition_->finish();
    if (pageChanges && shownPage_.has_value() && page_ && column_->isVisible() && transition_->animates())
        leaving = columnParts();
    // A control with the focus that the new page takes away (the page itself, the forward button
    // on the review page, Back on the welcome page) hands it to the new page's own action, not to
    // whatever follows it in the Tab chain (the step bar, as if Tab had been pressed).
    QWidget* focused = window()->focusWidget();
    const bool focusGoes = pageChanges && focused && isAncestorOf(focused) && leavesWithPage(focused, flow.page);
    if (focusGoes) focused->clearFocus();
    header_->setInputs(flow.page, flow.furthestPage, model_->isWelcomeGuide());
    footer_->setInputs(OnboardingRules::footer(flow.page, access.fullDiskAccess, access.isCheckingFullDiskAccess,
                                               choicesBelow_));
    if (pageChanges) showPage(flow.page, std::move(leaving));
    if (focusGoes) focusPageAction();
    if (accessCard_) accessCard_->setInputs(access);
    if (scanChoices_) scanChoices_->setChoices(OnboardingScanChoiceRules::choices(flow.pendingDropPath));
    syncAlert();
}

std::array<PagePart, 3> OnboardingView::columnParts() const {
    // Each part alone on a clear picture, without the window's background: the change lays them on
    // the card's surface, which they share with the column around them.
    const auto part = [](QWidget* widget) {
        const double ratio = widget->devicePixelRatioF();
        QImage picture((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return PagePart{std::move(picture), widget->geometry()};
    };
    return {part(header_), part(page_), part(footer_)};
}

void OnboardingView::showPage(OnboardingPage page, std::optional<std::array<PagePart, 3>> leaving) {
    const bool hadPage = shownPage_.has_value();
    artwork_->setPage(page, shownPage_.has_value());
    shownPage_ = page;

    if (page_) {
        columnLayout_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    accessCard_ = nullptr;
    scanChoices_ = nullptr;
    const int vertical = OnboardingRules::columnVerticalPadding(page);
    columnLayout_->setContentsMargins(kColumnPadding, vertical, kColumnPadding, vertical);
    page_ = buildPage(page);
    columnLayout_->insertWidget(1, page_, 1);
    // Shown now rather than on the next turn (as a widget added to a shown parent would be): a page
    // not yet shown takes no room in the column, so the header would stretch over its place.
    page_->show();
    if (leaving) settleColumn();
    // The footer the new page's choices ask for (Continue where they do not show whole), itself
    // laid out before the change pictures the column.
    const bool wasBelow = choicesBelow_;
    followChoices();
    if (leaving && choicesBelow_ != wasBelow) settleColumn();
    if (leaving) transition_->start(std::move(*leaving), columnParts());
    // A page that follows another is read out: the focus stays on the footer's buttons.
    if (hadPage) ScreenReader::say(this, pageSpeech(page));
}

void OnboardingView::settleColumn() {
    // Each pass lays out what the last one changed: the footer's new lines, then the page's scroll
    // area, whose scroll bar (coming or going) narrows or widens the page and so wraps its texts
    // anew, which may take the scroll bar away again. A few passes reach where the column rests.
    const auto* area = qobject_cast<QScrollArea*>(page_);
    const auto state = [this, area] {
        return std::tuple(footer_->geometry(), page_->geometry(),
                          area && area->widget() ? area->widget()->geometry() : QRect(),
                          area && area->verticalScrollBar()->isVisible());
    };
    for (int pass = 0; pass < 6; ++pass) {
        const auto before = state();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        columnLayout_->activate();
        if (pass > 0 && state() == before) break;
    }
}

bool OnboardingView::choicesBelow() const {
    const auto* area = qobject_cast<const QScrollArea*>(page_);
    // The page's own choices (a page being built is not yet the page shown).
    if (!scanChoices_ || !area || !area->isAncestorOf(scanChoices_)) return false;
    const QWidget* viewport = area->viewport();
    const QRect choices(scanChoices_->mapTo(viewport, QPoint(0, 0)), scanChoices_->size());
    return !viewport->rect().contains(choices);
}

void OnboardingView::followChoices() {
    const bool below = choicesBelow();
    if (below == choicesBelow_) return;
    choicesBelow_ = below;
    const OnboardingState::Access& access = model_->access();
    footer_->setInputs(OnboardingRules::footer(model_->flow().page, access.fullDiskAccess,
                                               access.isCheckingFullDiskAccess, choicesBelow_));
}

void OnboardingView::revealChoices() {
    auto* area = qobject_cast<QScrollArea*>(page_);
    if (!scanChoices_ || !area) return;
    // The choices to the view's bottom edge (all of the page there is room for above them), the
    // keys on the primary one, shown as the keyboard's where the keys pressed Continue.
    const bool keys = FocusRing::shows(footer_->forwardButton());
    area->ensureWidgetVisible(scanChoices_, 0, 0);
    scanChoices_->setFocus(keys ? Qt::TabFocusReason : Qt::OtherFocusReason);
    followChoices();
}

void OnboardingView::readOpeningPage() {
    if (openingPageRead_ || !shownPage_ || !isVisible() || !isActiveWindow()) return;
    openingPageRead_ = true;
    // A screen reader reads a dialog's texts as it is activated (the Welcome guide, a sheet): said
    // again, the opening page would be heard twice. A window that is no dialog is read by its
    // title and focus only.
    QAccessibleInterface* shell = QAccessible::queryAccessibleInterface(window());
    if (shell && shell->role() == QAccessible::Dialog) return;
    // On the next turn: the window's activation reports the window and its focused button first,
    // and a screen reader cuts short what it is saying for a focus it is told of.
    QTimer::singleShot(0, this, [this] {
        if (shownPage_) ScreenReader::say(this, pageSpeech(*shownPage_));
    });
}

QWidget* OnboardingView::buildPage(OnboardingPage page) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new OnboardingText(fromUtf8(OnboardingRules::title(page)),
                                     OnboardingFonts::font(39, QFont::Bold, true, -1.5), Theme::ink(), true, content);
    title->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(title);
    column->addSpacing(13);
    auto* text = new OnboardingText(fromUtf8(OnboardingRules::text(page)), OnboardingFonts::font(16, QFont::Normal, false),
                                    Theme::secondary(), true, content);
    text->setObjectName(QStringLiteral("pageText"));
    text->setLineSpacing(3);
    column->addWidget(text);

    column->addSpacing(OnboardingRules::bodySpacing(page));
    switch (page) {
        case OnboardingPage::welcome:
        case OnboardingPage::discover:
            column->addWidget(new OnboardingHighlightList(OnboardingRules::highlights(page), content));
            break;
        case OnboardingPage::access:
            accessCard_ = new OnboardingAccessCard(content);
            accessCard_->setInputs(model_->access());
            connectAccessCard(accessCard_);
            column->addWidget(accessCard_);
            break;
        case OnboardingPage::review:
            scanChoices_ = new OnboardingScanChoiceList(environment_, content);
            scanChoices_->setChoices(OnboardingScanChoiceRules::choices(model_->flow().pendingDropPath));
            connect(scanChoices_, &OnboardingScanChoiceList::choiceActivated, this,
                    [this](ScanChoiceKind choice) { model_->startChoice(choice); });
            column->addWidget(scanChoices_);
            break;
    }

    // Every page scrolls where the card is too short for it (a small screen, a large scale), so
    // that its title stays whole and its last line can be reached with the wheel or the keys.
    auto* padded = new QWidget;
    auto* paddedColumn = new QVBoxLayout(padded);
    paddedColumn->setSpacing(0);
    if (OnboardingRules::pageRunsFromTop(page)) {
        // The scroll bar keeps clear of the content by the room on the trailing side.
        paddedColumn->setContentsMargins(0, 10, 8, 10);
        paddedColumn->addWidget(content);
        paddedColumn->addStretch(1);
    } else {
        // Centred between the header and the footer, at least 22 and 20 points from them.
        paddedColumn->setContentsMargins(0, 0, 0, 0);
        paddedColumn->addSpacerItem(new QSpacerItem(0, 22, QSizePolicy::Minimum, QSizePolicy::Expanding));
        paddedColumn->addWidget(content);
        paddedColumn->addSpacerItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    }
    // Named by its title: where the page scrolls and holds no control, the area itself is the
    // keyboard's stop that scrolls it, and a screen reader says its name as the keys reach it.
    QScrollArea* area = SheetParts::scrolling(padded, false, fromUtf8(OnboardingRules::title(page)));
    if (scanChoices_) {
        // The footer offers Continue while the choices are not whole in view.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followChoices(); });
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { followChoices(); });
    }
    return area;
}

void OnboardingView::connectAccessCard(OnboardingAccessCard* card) {
    using Control = OnboardingAccessRules::LibraryRow::Control;
    connect(card, &OnboardingAccessCard::openSettingsRequested, this, [this] { model_->openFullDiskAccessSettings(); });
    connect(card, &OnboardingAccessCard::checkAgainRequested, this, [this] { model_->refreshAccessStatuses(); });
    connect(card, &OnboardingAccessCard::showApplicationRequested, this, [this] {
        // The running program, as the file manager shows it; where none answers, the card says
        // where it is (the answer may come after the guide has gone).
        const std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
        QPointer<OnboardingView> guide(this);
        FinderActions::reveal(program, environment_.fileManagerToUse(), [guide, program](const std::string&) {
            if (guide) guide->model().noteNoFileManager(program);
        });
    });
    connect(card, &OnboardingAccessCard::photosActionRequested, this, [this](Control control) {
        if (control == Control::allow) model_->requestPhotosAccess();
        if (control == Control::openSettings) model_->openPhotosSettings();
    });
    connect(card, &OnboardingAccessCard::musicActionRequested, this, [this](Control control) {
        if (control == Control::allow) model_->requestMusicAccess();
        if (control == Control::openSettings) model_->openMusicSettings();
    });
}

// --- The alert

void OnboardingView::syncAlert() {
    const std::optional<QString>& message = model_->alert().scanError;
    if (!message) {
        if (alert_) {
            alert_->disconnect(this);
            if (alertHost_) alertHost_->dismiss(kAlertKey);
            alert_ = nullptr;
        }
        return;
    }
    if (alert_) {
        AlertBoxes::setDetail(alert_, *message);
        return;
    }
    // The message may carry a folder's name: plain text, wide enough for a path. A sheet over the
    // window the guide is in (the main window, or the welcome sheet), once the window is on screen
    // (a folder handed over as the tray brings it back) and no other sheet is up there.
    alertHost_ = &SheetHost::over(this);
    alert_ =
        AlertBoxes::make(alertHost_->window(), AlertSymbol::Kind::warning, QStringLiteral("First Scan"),
                         QString::fromUtf8(OnboardingRules::kAlertTitle),
                         message->isEmpty() ? QString::fromUtf8(OnboardingRules::kAlertFallback) : *message);
    alert_->setStandardButtons(QMessageBox::Ok);
    connect(alert_, &QMessageBox::finished, this, [this] {
        alert_ = nullptr;
        model_->dismissScanError();
    });
    alertHost_->presentMessage(kAlertKey, alert_);
}

// --- Keys

bool OnboardingView::leavesWithPage(const QWidget* focused, OnboardingPage next) const {
    if (page_ && page_->isAncestorOf(focused)) return true;
    const OnboardingRules::Footer footer = OnboardingRules::footer(next, {}, false);
    return (focused == footer_->forwardButton() && !footer.forwardTitle) ||
           (focused == footer_->backButton() && !footer.showsBack);
}

QWidget* OnboardingView::pageAction() const {
    if (scanChoices_ && !choicesBelow_) return scanChoices_;
    QPushButton* forward = footer_->forwardButton();
    return forward->isVisibleTo(this) ? forward : nullptr;
}

void OnboardingView::focusPageAction() {
    // As the page's own (not a Tab): no ring shows until the keyboard moves. A page that scrolls
    // stays at its top, its title in view, rather than scrolling to where the action is.
    if (QWidget* action = pageAction()) action->setFocus(Qt::OtherFocusReason);
    if (auto* area = qobject_cast<QScrollArea*>(page_)) area->verticalScrollBar()->setValue(0);
}

void OnboardingView::pressDefault() {
    switch (model_->flow().page) {
        case OnboardingPage::welcome:
        case OnboardingPage::discover:
        case OnboardingPage::access:
            if (footer_->forwardButton()->isVisible() && footer_->forwardButton()->isEnabled())
                footer_->forwardButton()->click();
            break;
        case OnboardingPage::review:
            // Never a scan the user cannot see being offered: Return brings the choices first.
            if (choicesBelow_)
                revealChoices();
            else
                model_->startPrimaryChoice();
            break;
    }
}

// --- Drops

void OnboardingView::setDropTargeted(bool targeted) {
    if (dropTargeted_ == targeted) return;
    dropTargeted_ = targeted;
    dropOverlay_->setTargeted(targeted);
}

QList<QUrl> OnboardingView::droppableUrls(const QMimeData* data) {
    QList<QUrl> local;
    if (!data || !data->hasUrls()) return local;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) local.append(url);
    }
    return local;
}

void OnboardingView::dragEnterEvent(QDragEnterEvent* event) {
    // Only links to local files and folders: a web link is refused before it is dropped.
    if (droppableUrls(event->mimeData()).isEmpty()) return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void OnboardingView::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppableUrls(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void OnboardingView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void OnboardingView::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    if (model_->receiveDrop(droppableUrls(event->mimeData()))) event->acceptProposedAction();
}

// --- Geometry and painting

QRectF OnboardingView::cardRect() const {
    const OnboardingRules::CardLayout layout = OnboardingRules::cardLayout(width(), height());
    return {QPointF((width() - layout.cardWidth) / 2, (height() - layout.cardHeight) / 2),
            QSizeF(layout.cardWidth, layout.cardHeight)};
}

void OnboardingView::placeCard() {
    const OnboardingRules::CardLayout layout = OnboardingRules::cardLayout(width(), height());
    const QRect card = cardRect().toAlignedRect();
    const int artworkWidth = static_cast<int>(std::round(layout.artworkWidth));
    artwork_->setGeometry(card.x(), card.y(), artworkWidth, card.height());
    column_->setGeometry(card.x() + artworkWidth, card.y(), card.width() - artworkWidth, card.height());
    frame_->setGeometry(card);
    dropOverlay_->setGeometry(card);
    frame_->raise();
    dropOverlay_->raise();
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    transition_->finish();
    placeCard();
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeCard();
    if (event->spontaneous()) return;
    // Laid out at the window's size before the page's action takes the keys: a review page too
    // short for its choices opens on its title, the keys on Continue.
    if (page_) settleColumn();
    followChoices();
    // The guide opens with the keyboard on its page's action, rather than on the first control of
    // the Tab chain (the step bar) as the window would put it.
    QWidget* focused = window()->focusWidget();
    if (!focused || focused == window() || !isAncestorOf(focused)) focusPageAction();
    model_->appeared();
    readOpeningPage();
}

bool OnboardingView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Told to every widget of a window that becomes active (not only to the window itself, as a
    // change of activation is): the guide is often the content of another window.
    if (event->type() == QEvent::WindowActivate) readOpeningPage();
    return handled;
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(Theme::background()));
    QRadialGradient glow(QPointF(0, 0), 850);
    const QColor accent = Painting::withOpacity(Theme::accent(), 0.13);
    glow.setColorAt(0, accent);
    glow.setColorAt(80.0 / 850.0, accent);
    glow.setColorAt(1, Painting::withOpacity(Theme::accent(), 0));
    painter.fillRect(rect(), glow);
    const QRectF card = cardRect();
    if (!card.isEmpty())
        Painting::drawShadow(painter, Painting::roundedRect(card, kCardRadius), QColor(0, 0, 0, 38), 40, QPointF(0, 20));
}
