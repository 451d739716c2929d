#include "Onboarding/OnboardingAccessCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Onboarding/OnboardingParts.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/FlowLayout.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetParts.h"

namespace {

using OnboardingAccessRules::LibraryRow;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

ThemeColor toneColour(OnboardingAccessRules::Tone tone) {
    return tone == OnboardingAccessRules::Tone::reclaim ? Theme::reclaimText() : Theme::secondaryText();
}

}  // namespace

OnboardingAccessCard::OnboardingAccessCard(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(17, 17, 17, 17);
    column->setSpacing(13);

    // Full Disk Access: header row, description, buttons.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new OnboardingIconTile(QStringLiteral("lock.shield.fill"), 16, 36, 11, Theme::surface(),
                                             Theme::accent(), this));
    header->addWidget(new OnboardingText(QString::fromUtf8(OnboardingAccessRules::kFullDiskAccessTitle),
                                         OnboardingFonts::font(15, QFont::DemiBold, false), Theme::ink(), false, this));
    header->addStretch(1);
    auto* status = new QHBoxLayout;
    status->setSpacing(4);
    statusSymbol_ = new SymbolIcon(QStringLiteral("circle.dotted"), 11, Theme::secondary(), QFont::DemiBold, 14, this);
    status->addWidget(statusSymbol_);
    statusLabel_ = new OnboardingText({}, OnboardingFonts::font(11, QFont::DemiBold, false), Theme::secondary(), false,
                                      this);
    status->addWidget(statusLabel_);
    header->addLayout(status);
    column->addLayout(header);

    description_ = new OnboardingText({}, OnboardingFonts::font(13, QFont::Normal, false), Theme::ink(), true, this);
    column->addWidget(description_);

    // The buttons flow onto a second line where the card is too narrow for one (a larger font,
    // a scaled screen), rather than pushing the card wider than its column.
    buttonRow_ = new QWidget(this);
    auto* buttons = new FlowLayout(buttonRow_, 9, 9);
    settings_ = new OnboardingButton({}, {}, buttonRow_);
    showApplication_ = new OnboardingButton(QString::fromUtf8(OnboardingAccessRules::kShowApplication), {}, buttonRow_);
    checkAgain_ = new OnboardingButton(QString::fromUtf8(OnboardingAccessRules::kCheckAgain), {}, buttonRow_);
    for (OnboardingButton* button : {settings_, showApplication_, checkAgain_}) {
        button->setMinimumHeight(32);
        buttons->addWidget(button);
    }
    column->addWidget(buttonRow_);
    note_ = new OnboardingText(QString::fromUtf8(OnboardingAccessRules::kNoPrivacySettings),
                               OnboardingFonts::font(12, QFont::Normal, false), Theme::secondary(), true, this);
    note_->hide();
    column->addWidget(note_);
    fileManagerNote_ = new OnboardingText({}, OnboardingFonts::font(12, QFont::Normal, false), Theme::secondary(), true,
                                          this);
    fileManagerNote_->hide();
    column->addWidget(fileManagerNote_);

    column->addWidget(new OnboardingHairline(this));
    photos_ = addLibraryRow(OnboardingAccessRules::photos(MediaAuthorization::notDetermined));
    column->addWidget(new OnboardingHairline(this));
    music_ = addLibraryRow(OnboardingAccessRules::music(MediaAuthorization::notDetermined));

    connect(settings_, &QPushButton::clicked, this, &OnboardingAccessCard::openSettingsRequested);
    connect(showApplication_, &QPushButton::clicked, this, &OnboardingAccessCard::showApplicationRequested);
    connect(checkAgain_, &QPushButton::clicked, this, &OnboardingAccessCard::checkAgainRequested);
    connect(photos_.button, &QPushButton::clicked, this, [this] { emit photosActionRequested(photosControl_); });
    connect(music_.button, &QPushButton::clicked, this, [this] { emit musicActionRequested(musicControl_); });

    setInputs({});
}

OnboardingAccessCard::LibraryRowParts OnboardingAccessCard::addLibraryRow(const LibraryRow& row) {
    auto* host = new QWidget(this);
    auto* line = new QHBoxLayout(host);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new OnboardingIconTile(text(row.symbol), 15, 36, 11, Theme::surface(), Theme::accent(), host));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new OnboardingText(text(row.title), OnboardingFonts::font(14, QFont::DemiBold, false), Theme::ink(),
                                        false, host));
    LibraryRowParts parts;
    parts.status = new OnboardingText({}, OnboardingFonts::font(11, QFont::Normal, false), Theme::secondaryText(), true, host);
    texts->addWidget(parts.status);
    line->addLayout(texts, 1);
    line->addSpacing(4);
    parts.button = new OnboardingButton({}, {}, host);
    parts.button->setMinimumHeight(26);
    line->addWidget(parts.button);
    parts.granted = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 15, Theme::reclaim(), QFont::Normal, 20, host);
    AccessibleItems::makeStaticText(parts.granted);
    line->addWidget(parts.granted);
    layout()->addWidget(host);
    return parts;
}

void OnboardingAccessCard::applyLibraryRow(const LibraryRowParts& parts, const LibraryRow& row) {
    parts.status->setText(text(row.statusLine));
    const bool granted = row.control == LibraryRow::Control::granted;
    parts.granted->setVisible(granted);
    AccessibleNames::setName(parts.granted, granted ? text(row.controlText) : QString());
    parts.button->setVisible(!granted);
    if (!granted) PlainText::setButtonText(parts.button, text(row.controlText));
}

void OnboardingAccessCard::setInputs(const OnboardingState::Access& access) {
    const OnboardingAccessRules::FullDiskAccessSection section =
        OnboardingAccessRules::fullDiskAccess(access.fullDiskAccess, access.isCheckingFullDiskAccess);
    statusSymbol_->setSymbol(text(section.statusSymbol));
    statusSymbol_->setColour(toneColour(section.tone));
    statusLabel_->setText(text(section.statusLabel));
    statusLabel_->setColour(toneColour(section.tone));
    description_->setText(text(section.description));

    buttonRow_->setVisible(section.buttons.has_value());
    if (section.buttons) {
        const bool opens = *section.buttons == OnboardingAccessRules::SettingsButton::openSettings;
        PlainText::setButtonText(settings_, QString::fromUtf8(opens ? OnboardingAccessRules::kOpenSettings
                                                                    : OnboardingAccessRules::kReviewSettings));
        settings_->setProminent(opens);
        settings_->setSymbol(opens ? QStringLiteral("arrow.up.right.square") : QString());
    }
    checkAgain_->setEnabled(!access.isCheckingFullDiskAccess);
    note_->setVisible(access.showsNoPrivacySettingsNote && section.buttons.has_value());
    fileManagerNote_->setVisible(access.unshownProgram.has_value() && section.buttons.has_value());
    if (access.unshownProgram) {
        fileManagerNote_->setText(QString::fromUtf8(OnboardingAccessRules::kNoFileManagerLead) +
                                  QString::fromUtf8(OnboardingAccessRules::kProgramIsAt) +
                                  PlainText::fromBytes(*access.unshownProgram) + QStringLiteral("."));
    }

    const LibraryRow photos = OnboardingAccessRules::photos(access.photos);
    const LibraryRow music = OnboardingAccessRules::music(access.music);
    photosControl_ = photos.control;
    musicControl_ = music.control;
    applyLibraryRow(photos_, photos);
    applyLibraryRow(music_, music);
}

void OnboardingAccessCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::roundedRect(QRectF(rect()), 17), QColor(Theme::accentSoft()));
}
