#include "ToolWindows/Duplicates/DuplicateFilterBar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "ToolWindows/Duplicates/DuplicateGroupFilter.h"
#include "ToolWindows/Duplicates/DuplicateGroupRules.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SearchFields.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

namespace Rules = DuplicateGroupRules;

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QIcon symbol(const char* name, const ThemeColor& colour) {
    return SymbolCatalog::qicon(QString::fromLatin1(name), colour, colour.withOpacity(110.0 / 255));
}

QToolButton* symbolButton(const char* name, const QString& help, const QString& label) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbol(name, Theme::secondary()));
    button->setIconSize(QSize(13, 13));
    button->setFixedSize(20, 20);
    button->setCursor(Qt::ArrowCursor);
    if (!help.isEmpty()) PlainText::setToolTip(button, help);
    button->setAccessibleName(PlainText::spoken(label));
    return button;
}

}  // namespace

DuplicateFilterBar::DuplicateFilterBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(8);

    smartSelect_ = SheetParts::button(text(Rules::kSmartSelectAll));
    ControlStyle::setProminent(smartSelect_, ControlStyle::Tint::accent);
    ProminentButton::setSymbol(smartSelect_, QStringLiteral("sparkles"));
    connect(smartSelect_, &QPushButton::clicked, this, &DuplicateFilterBar::smartSelectRequested);
    clearSelection_ = SheetParts::button(text(Rules::kClearSelection));
    connect(clearSelection_, &QPushButton::clicked, this, &DuplicateFilterBar::clearSelectionRequested);
    layout->addWidget(smartSelect_);
    layout->addWidget(clearSelection_);
    layout->addStretch(1);

    search_ = new Panel(Theme::accentSoft(), 0.45, 8);
    search_->setFixedSize(220, 28);
    PlainText::setToolTip(search_, text(Rules::kSearchHelp));
    auto* field = new QHBoxLayout(search_);
    field->setContentsMargins(9, 0, 9, 0);
    field->setSpacing(6);
    magnifier_ = symbolButton("magnifyingglass", text(Rules::kSearchButtonHelp), text(Rules::kSearchButtonLabel));
    connect(magnifier_, &QToolButton::clicked, this, &DuplicateFilterBar::focusSearch);
    // Ctrl+F puts the keyboard in the field at once, so the keys typed right after it land there
    // (the button's own shortcut would click it a moment later).
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &DuplicateFilterBar::focusSearch);
    field_ = new QLineEdit;
    SearchFields::drawOnParent(field_);
    field_->setFont(ViewFonts::font(11));
    field_->setPlaceholderText(text(Rules::kSearchPlaceholder));
    field_->setAccessibleName(text(Rules::kSearchFieldLabel));
    SearchFields::clearOnEscape(field_);
    connect(field_, &QLineEdit::textEdited, this, &DuplicateFilterBar::searchTextEdited);
    clearSearch_ = symbolButton("xmark.circle.fill", QString(), text(Rules::kClearSearchLabel));
    clearSearch_->hide();
    connect(clearSearch_, &QToolButton::clicked, this, [this] {
        field_->clear();
        emit searchTextEdited(QString());
    });
    field->addWidget(magnifier_);
    field->addWidget(field_, 1);
    field->addWidget(clearSearch_);
    layout->addWidget(search_);

    size_ = new QToolButton;
    size_->setAutoRaise(true);
    size_->setPopupMode(QToolButton::InstantPopup);
    size_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    size_->setIcon(symbol("line.3.horizontal.decrease", Theme::secondary()));
    size_->setIconSize(QSize(13, 13));
    size_->setFont(ViewFonts::font(11));
    size_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PlainText::setToolTip(size_, text(Rules::kSizeMenuHelp));
    sizeMenu_ = new QMenu(size_);
    for (const Rules::SizeChoice& choice : Rules::kSizeChoices) {
        QAction* action = PlainText::addMenuAction(sizeMenu_, text(choice.title));
        const int64_t minimum = choice.minimumExtraBytes;
        connect(action, &QAction::triggered, this, [this, minimum] { emit minimumChosen(minimum); });
        sizeActions_.push_back(action);
    }
    size_->setMenu(sizeMenu_);
    layout->addWidget(size_);
    setInputs({});
}

void DuplicateFilterBar::setInputs(const Inputs& inputs) {
    PlainText::setButtonText(smartSelect_, Rules::smartSelectTitle(inputs.hasActiveFilter));
    PlainText::setToolTip(smartSelect_, Rules::smartSelectHelp(inputs.hasActiveFilter));
    smartSelect_->setEnabled(Rules::smartSelectEnabled(inputs.isMoving));
    clearSelection_->setEnabled(Rules::clearSelectionEnabled(inputs.selectedCount, inputs.isMoving));

    if (field_->text() != inputs.searchText) field_->setText(inputs.searchText);
    clearSearch_->setVisible(Rules::showsClearSearch(inputs.searchText));

    size_->setText(DuplicateGroupFilter::minimumSizeTitle(inputs.minimumExtraBytes));
    const QIcon check = symbol("checkmark", Theme::ink());
    for (size_t i = 0; i < sizeActions_.size(); ++i) {
        const bool current = Rules::kSizeChoices[i].minimumExtraBytes == inputs.minimumExtraBytes;
        sizeActions_[i]->setIcon(current ? check : QIcon());
        sizeActions_[i]->setIconVisibleInMenu(current);
    }
}

void DuplicateFilterBar::focusSearch() {
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}
