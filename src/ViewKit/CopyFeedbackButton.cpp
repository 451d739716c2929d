#include "ViewKit/CopyFeedbackButton.h"

#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PlainText.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CopyFeedbackButton::CopyFeedbackButton(const QString& title, const QString& value,
                                       std::function<bool()> beforeCopy, ViewEnvironment environment,
                                       QWidget* parent)
    : QPushButton(parent),
      title_(title),
      value_(value),
      beforeCopy_(std::move(beforeCopy)),
      motion_(environment.motionPreferences()),
      state_(environment.clipboardToUse(), environment.viewTimeline(), this, [this] { stateChanged(); }) {
    driver_ = new AnimationDriver(this, [this] { return state_.isAnimating(); });
    connect(this, &QPushButton::clicked, this, &CopyFeedbackButton::pressed);
    stateChanged();
}

CopyFeedbackButton::~CopyFeedbackButton() = default;

void CopyFeedbackButton::setTitle(const QString& title) {
    title_ = title;
    stateChanged();
}

QString CopyFeedbackButton::labelText() const {
    return state_.copied() ? QString::fromLatin1(kCopiedText) : title_;
}

void CopyFeedbackButton::setValueBytes(std::string bytes) {
    value_ = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    bytes_ = std::move(bytes);
}

void CopyFeedbackButton::pressed() {
    state_.press(bytes_ ? *bytes_ : value_.toStdString(), beforeCopy_, motion_.reduceMotion());
}

void CopyFeedbackButton::stateChanged() {
    // The button's own text is the label as it reads now: the style sizes and draws it, and
    // assistive technology reads it.
    setText(PlainText::forMenu(labelText()));
    updateGeometry();
    update();
    if (driver_) driver_->refresh();
}

QSize CopyFeedbackButton::sizeHint() const {
    // Wide enough for either label, so the button keeps its size when the label changes.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = qMax(metrics.horizontalAdvance(PlainText::forLabel(title_)),
                               metrics.horizontalAdvance(QString::fromLatin1(kCopiedText)));
    const QSize content(textWidth, metrics.height());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this).expandedTo(QSize(0, 0));
}

QSize CopyFeedbackButton::minimumSizeHint() const {
    return sizeHint();
}

void CopyFeedbackButton::paintEvent(QPaintEvent* event) {
    const double progress = state_.feedbackProgress();
    if (progress <= 0 || progress >= 1) {
        QPushButton::paintEvent(event);
        return;
    }
    // Cross-fade: the bevel once, then the outgoing and the incoming label.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    option.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const bool showingCopied = state_.copied();
    const QString incoming = PlainText::forMenu(labelText());
    const QString outgoing = PlainText::forMenu(showingCopied ? title_ : QString::fromLatin1(kCopiedText));
    const double incomingOpacity = showingCopied ? progress : 1 - progress;
    painter.setOpacity(1 - incomingOpacity);
    option.text = outgoing;
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    painter.setOpacity(incomingOpacity);
    option.text = incoming;
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}
