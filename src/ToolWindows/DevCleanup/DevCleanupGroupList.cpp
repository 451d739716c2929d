/*
 * Paints the folder cards as one flat list of rows and turns presses on them into signals.
 * setInputs has the delegate break the cards into header, folder, show-more and gap rows, then
 * gives the painted list matching ids and heights. The list calls back by row index for painting,
 * hit-testing, tooltips and accessible controls, which share the same geometry helpers. A click
 * returns as a row id and is looked up again before a signal goes out. The delegate's rows and the
 * list's ids must therefore match index for index.
 */
#include "ToolWindows/DevCleanup/DevCleanupGroupList.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "Scanning/PlatformWords.h"
#include "Scanning/SizeText.h"
#include "ToolWindows/DevCleanup/DevCleanupSheetRules.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

namespace Rules = DevCleanupViewRules;

namespace {

constexpr double kInset = 12;         // card edges to content
constexpr double kTile = 30;          // a header's symbol tile
constexpr double kHeaderGap = 9;      // between a header's parts
constexpr double kRowGap = 8;         // between a row's parts
constexpr double kMarkBox = 22;       // a row's selection mark
constexpr double kTextLeft = kInset + kMarkBox + kRowGap;  // a row's name and path
// Equals kInset + kTile + kHeaderGap (12 + 30 + 9), so separators and the show-more text start
// under the header's title. It is a literal, so a change to any of those three does not move it.
constexpr double kSeparatorInset = 51;
constexpr double kRevealWidth = 25;
constexpr double kRevealHeight = 28;
constexpr double kWarningBox = 13;
constexpr double kButtonPadding = 6;  // around the text of a borderless button

// Passes the length explicitly because a string_view need not end in a null character. The QString
// holds its own decoded copy, so a temporary may be passed in.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rounded up so that row heights built from it are whole numbers and a line of text is never given
// less room than its font asks for.
double lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

}  // namespace

// --- Delegate

class DevCleanupGroupList::Delegate final : public PaintedRowDelegate {
public:
    // A header's title and subtitle, for assistive technology: no click lands there.
    static constexpr int kTitleRegion = 5;

    // The kind of a row decides which painter, regions and controls apply to it; a gap has none of
    // them and leaves the space between cards unpainted.
    enum class Part { header, folder, more, gap };
    // `card` is an index into inputs.cards, not a pointer, and `item` is set for folder rows
    // alone. Code that dereferences `item` has to check the part first.
    struct Row {
        Part part = Part::gap;
        size_t card = 0;
        const DevCleanupItem* item = nullptr;
    };

    // Measures the row heights once from the fonts, so all rows of one kind are equally high
    // whatever they show. A header is 24 of padding plus the taller of tile and text: with text
    // lines of 17 and 13, the column is 32, which beats the tile's 30 and gives 56.
    Delegate()
        : titleFont(ViewFonts::font(13, QFont::DemiBold, FontDesign::rounded)),
          subtitleFont(ViewFonts::font(10)),
          headerSizeFont(ViewFonts::font(12, QFont::DemiBold, FontDesign::rounded, true)),
          groupFont(ViewFonts::font(10, QFont::DemiBold)),
          projectFont(ViewFonts::font(11, QFont::DemiBold)),
          folderFont(ViewFonts::font(10)),
          pathFont(ViewFonts::font(10, QFont::Normal, FontDesign::monospaced)),
          sizeFont(ViewFonts::font(11, QFont::DemiBold, FontDesign::standard, true)),
          moreFont(ViewFonts::font(11, QFont::Medium)) {
        headerHeight = 2 * kInset + std::max(kTile, lineHeight(titleFont) + 2 + lineHeight(subtitleFont));
        // The leading 1 is the separator line at the row's top; folderParts and paintFolder leave
        // it out when they centre the content and fill the background.
        folderHeight = 1 + 2 * 8 + std::max(kMarkBox, lineHeight(projectFont) + 2 + lineHeight(pathFont));
        moreHeight = 2 * 11 + lineHeight(moreFont);
    }

    // --- The rows

    // Row identifiers and heights for `inputs`.
    void build(const Inputs& next, std::vector<std::string>& ids, std::vector<double>& heights) {
        // The copy shares ownership of the result, which keeps the item pointers stored in `rows`
        // valid until the next build. The loop reads this copy, not the argument.
        inputs = next;
        rows.clear();
        spans.clear();
        for (size_t c = 0; c < inputs.cards.size(); ++c) {
            const Card& card = inputs.cards[c];
            const int first = static_cast<int>(rows.size());
            rows.push_back({Part::header, c, nullptr});
            ids.push_back(headerID(card.kind));
            heights.push_back(headerHeight);
            for (const DevCleanupItem* item : card.items) {
                rows.push_back({Part::folder, c, item});
                ids.push_back(rowID(item->path));
                heights.push_back(folderHeight);
            }
            // The title doubles as the test: no title means the card already shows what it has,
            // and no row is added. paintMore, moreButton and controls ask again with the same
            // counts, so their empty fallback is just a formality.
            if (Rules::showMoreTitle(card.items.size(), card.total)) {
                rows.push_back({Part::more, c, nullptr});
                ids.push_back(moreID(card.kind));
                heights.push_back(moreHeight);
            }
            // Both ends are inclusive. A first card with two folders and a show-more row takes
            // rows 0 to 3, its gap is row 4, and the next card starts at row 5. Must run before
            // the gap is pushed, or the card's background would cover it.
            spans.emplace_back(first, static_cast<int>(rows.size()) - 1);
            rows.push_back({Part::gap, c, nullptr});
            ids.push_back("gap:" + std::string(title(card.kind)));
            heights.push_back(c + 1 == inputs.cards.size() ? kEndGap : kCardGap);
        }
    }

    // Valid for any row of the current build, since `rows` and `inputs` are replaced together.
    const Card& cardOf(const Row& row) const { return inputs.cards[row.card]; }
    // Looks the path up in the caller's live set at each call, so a changed selection shows at the
    // next repaint without a new build.
    bool isSelected(const DevCleanupItem& item) const {
        return inputs.selected && inputs.selected->contains(item.path);
    }

    // --- Geometry, in a row's own coordinates

    struct HeaderParts {
        QRectF tile;
        QRectF title;
        QRectF subtitle;
        QRectF size;
        QRectF button;
        QString buttonText;
    };
    // Lays the header out from the right: button, then size, then whatever is left for the text.
    // At width 400, with a button text of 60 and a size of 50, the button starts at 316, the size
    // at 257, and the text runs from 51 to 248. On a narrow card the text width stops at 0 instead
    // of going negative.
    HeaderParts headerParts(const Card& card, double width) const {
        HeaderParts parts;
        const double middle = headerHeight / 2;
        parts.tile = QRectF(kInset, middle - kTile / 2, kTile, kTile);
        parts.buttonText = fromUtf8(Rules::groupButtonTitle(card.selected, card.eligible));
        // The button is as wide as its current text, so a change of its title also moves the size
        // and the end of the title column.
        const double buttonWidth = advance(groupFont, parts.buttonText) + 2 * kButtonPadding;
        parts.button = QRectF(width - kInset - buttonWidth, middle - 10, buttonWidth, 20);
        const QString size = fromUtf8(SizeText::string(card.bytes, false));
        const double sizeWidth = advance(headerSizeFont, size);
        parts.size = QRectF(parts.button.left() - kHeaderGap - sizeWidth, middle - lineHeight(headerSizeFont) / 2,
                            sizeWidth, lineHeight(headerSizeFont));
        const double left = parts.tile.right() + kHeaderGap;
        const double textWidth = std::max(0.0, parts.size.left() - kHeaderGap - left);
        const double column = lineHeight(titleFont) + 2 + lineHeight(subtitleFont);
        parts.title = QRectF(left, middle - column / 2, textWidth, lineHeight(titleFont));
        parts.subtitle = QRectF(left, parts.title.bottom() + 2, textWidth, lineHeight(subtitleFont));
        return parts;
    }

    // Texts here are already shortened to fit their rectangles. Accessible labels are built from
    // the full names in controls instead.
    struct FolderParts {
        QRectF mark;
        QRectF project;
        QRectF folder;
        QRectF warning;  // empty unless measured in part
        QRectF path;
        QRectF size;
        QRectF reveal;
        QString projectText;
        QString folderText;
        QString pathText;
        QString sizeText;
    };
    // Shared by painting, hit-testing, controls, regionRect and texts, so a moved part moves in
    // all of them. The row's right side is placed first, and the text column takes what remains
    // from kTextLeft on.
    FolderParts folderParts(const DevCleanupItem& item, double width) const {
        FolderParts parts;
        // Centres below the 1 high separator: a row of 39 has its middle at 20, not 19.5.
        const double middle = 1 + (folderHeight - 1) / 2;
        parts.mark = QRectF(kInset, middle - kMarkBox / 2, kMarkBox, kMarkBox);
        parts.reveal = QRectF(width - kInset - kRevealWidth, middle - kRevealHeight / 2, kRevealWidth, kRevealHeight);
        parts.sizeText = fromUtf8(SizeText::string(item.bytes, false));
        const double sizeWidth = advance(sizeFont, parts.sizeText);
        parts.size = QRectF(parts.reveal.left() - kRowGap - sizeWidth, middle - lineHeight(sizeFont) / 2, sizeWidth,
                            lineHeight(sizeFont));
        // The text column ends at least 8 before the size.
        const double right = std::max(kTextLeft, parts.size.left() - kRowGap);
        const double column = lineHeight(projectFont) + 2 + lineHeight(pathFont);
        const double top = middle - column / 2;
        const double nameMiddle = top + lineHeight(projectFont) / 2;
        const bool unreadable = !item.isMovable();
        // The warning's room, gap included, is taken off before the names are measured, so a long
        // name cannot push the symbol into the size.
        const double warning = unreadable ? 5 + kWarningBox : 0;
        // Names are shortened only when the column cannot hold them, the project's first.
        const QString project = PlainText::fromBytes(Rules::projectName(item.path));
        const QString folder = QStringLiteral("/ ") + PlainText::fromBytes(Rules::folderName(item.path));
        // The folder name claims its full width first and the project gets the rest. With the
        // column from 42 to 297 and a warning (18), a folder name of 90 leaves 255 - 18 - 5 - 90 =
        // 142, so a project name of 200 is cut to 142. The warning then ends exactly at 297.
        const double folderWidth = std::min(advance(folderFont, folder), std::max(0.0, right - kTextLeft - warning));
        const double projectWidth =
            std::min(advance(projectFont, project), std::max(0.0, right - kTextLeft - warning - 5 - folderWidth));
        parts.projectText = ViewFonts::elided(project, projectFont, projectWidth, Qt::ElideRight);
        parts.folderText = ViewFonts::elided(folder, folderFont, folderWidth, Qt::ElideRight);
        parts.project = QRectF(kTextLeft, top, projectWidth, lineHeight(projectFont));
        parts.folder = QRectF(parts.project.right() + 5, nameMiddle - lineHeight(folderFont) / 2, folderWidth,
                              lineHeight(folderFont));
        if (unreadable)
            parts.warning = QRectF(parts.folder.right() + 5, nameMiddle - kWarningBox / 2, kWarningBox, kWarningBox);
        // The path spans the whole text column, since the warning sits on the line of the names
        // above. It is cut in the middle, which keeps its start and its end readable.
        parts.path = QRectF(kTextLeft, top + lineHeight(projectFont) + 2, right - kTextLeft, lineHeight(pathFont));
        parts.pathText = ViewFonts::elidedMiddle(PlainText::fromBytes(item.path), pathFont, parts.path.width());
        return parts;
    }

    // Shifted left by its padding so that the text, not the hover fill, starts at kSeparatorInset.
    // The 3 taken from the top and the 6 added to the height leave 8 above and below the button in
    // a row of moreHeight.
    QRectF moreButton(const Card& card) const {
        const QString text = fromUtf8(Rules::showMoreTitle(card.items.size(), card.total).value_or(""));
        return QRectF(kSeparatorInset - kButtonPadding, 11 - 3, advance(moreFont, text) + 2 * kButtonPadding,
                      lineHeight(moreFont) + 6);
    }

    // Measures a text once per font and then answers from the cache, because the geometry is
    // worked out again for each paint and each hit test. The width is rounded up, so a text given
    // exactly this width is not shortened over a fraction.
    double advance(const QFont& font, const QString& text) const {
        const auto key = std::make_pair(font.key(), text);
        // One lookup does both jobs: a new key is inserted with a placeholder of 0, which the next
        // line replaces; a known key keeps its measured width.
        const auto [found, added] = advances.try_emplace(key, 0.0);
        if (added) found->second = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
        return found->second;
    }

    // --- PaintedRowDelegate

    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) override {
        const Row& row = rows[static_cast<size_t>(index)];
        if (row.part == Part::gap) return;
        const auto [first, last] = spans[row.card];
        const double top = list->rowRect(first).top();
        const double bottom = list->rowRect(last).bottom();
        const QPainterPath card =
            Painting::roundedRect(QRectF(rect.left(), top, rect.width(), bottom - top), kCardRadius);
        // Set before save, so it still holds after restore and also limits the border stroke to
        // this row.
        painter.setClipRect(rect);
        painter.fillPath(card, Theme::surface().resolved());
        painter.save();
        // From here to restore the painter works in the row's own coordinates, the ones
        // headerParts, folderParts and moreButton return.
        painter.translate(rect.topLeft());
        switch (row.part) {
            case Part::header:
                paintHeader(painter, cardOf(row), rect.width(), state);
                break;
            case Part::folder:
                // A selected folder's background is a plain rectangle. When it is the last row of
                // the card, this clip keeps it inside the rounded bottom corners. The path is
                // shifted back because the painter has been translated; intersecting keeps the row
                // clip in force.
                painter.setClipPath(card.translated(-rect.topLeft()), Qt::IntersectClip);
                paintFolder(painter, *row.item, rect.width(), state);
                break;
            case Part::more:
                paintMore(painter, cardOf(row), state);
                break;
            case Part::gap:
                break;
        }
        painter.restore();
        // Stroked last, in list coordinates again, so that a selected row's fill does not cover
        // the border.
        Painting::strokeInside(painter, card, 1, Painting::withOpacity(Theme::border().resolved(), 0.7));
    }

    // Title and subtitle are shortened here to the room headerParts left them. The size needs no
    // shortening, as its rectangle was measured from the same text.
    void paintHeader(QPainter& painter, const Card& card, double width, const PaintedRowState& state) const {
        const HeaderParts parts = headerParts(card, width);
        painter.fillPath(Painting::roundedRect(parts.tile, 9), Theme::accentSoft().resolved());
        SymbolCatalog::paint(painter, parts.tile.adjusted(7, 7, -7, -7), fromUtf8(DevCleanupSheetRules::kindSymbol(card.kind)),
                             Theme::accent().resolved());
        painter.setFont(titleFont);
        painter.setPen(Theme::ink().resolved());
        painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
                         ViewFonts::elided(fromUtf8(title(card.kind)), titleFont, parts.title.width(), Qt::ElideRight));
        painter.setFont(subtitleFont);
        painter.setPen(Theme::secondary().resolved());
        painter.drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                         ViewFonts::elided(fromUtf8(Rules::cardSubtitle(card.selected, card.eligible, card.kind)),
                                           subtitleFont, parts.subtitle.width(), Qt::ElideRight));
        painter.setFont(headerSizeFont);
        painter.setPen(Theme::ink().resolved());
        painter.drawText(parts.size, Qt::AlignRight | Qt::AlignVCenter, fromUtf8(SizeText::string(card.bytes, false)));
        paintTextButton(painter, parts.button, parts.buttonText, groupFont,
                        Rules::canToggleGroup(card.eligible, inputs.activity), state, kGroupRegion);
    }

    void paintFolder(QPainter& painter, const DevCleanupItem& item, double width, const PaintedRowState& state) const {
        const bool selected = isSelected(item);
        const bool unreadable = !item.isMovable();
        // Painted before the separator and starting 1 lower, so the tint never touches the line
        // above the row.
        if (selected)
            painter.fillRect(QRectF(0, 1, width, folderHeight - 1), Painting::withOpacity(Theme::reclaim().resolved(), 0.08));
        painter.fillRect(QRectF(kSeparatorInset, 0, width - kSeparatorInset, 1),
                         Painting::withOpacity(Theme::border().resolved(), 0.55));
        const FolderParts parts = folderParts(item, width);
        const Rules::RowMark mark = Rules::rowMark(unreadable, selected);
        const QColor markColour = mark == Rules::RowMark::locked     ? Theme::secondary().resolved()
                                  : mark == Rules::RowMark::selected ? Theme::reclaim().resolved()
                                                                     : Theme::accent().resolved();
        // Dimming is for a movable folder whose selection is held by the current activity. A
        // locked one keeps its full colour, because its mark states a lasting condition and not a
        // passing one.
        const bool enabled = Rules::canToggleRow(unreadable, inputs.activity);
        SymbolCatalog::paint(painter, parts.mark.adjusted(2, 2, -2, -2), QString::fromLatin1(Rules::rowMarkSymbol(mark)),
                             enabled || unreadable ? markColour : Painting::withOpacity(markColour, 0.45));
        painter.setFont(projectFont);
        painter.setPen(Theme::ink().resolved());
        painter.drawText(parts.project, Qt::AlignLeft | Qt::AlignVCenter, parts.projectText);
        painter.setFont(folderFont);
        painter.setPen(Theme::secondary().resolved());
        painter.drawText(parts.folder, Qt::AlignLeft | Qt::AlignVCenter, parts.folderText);
        if (unreadable)
            SymbolCatalog::paint(painter, parts.warning, QStringLiteral("exclamationmark.circle"), Theme::review().resolved());
        // No pen is set for the path: it uses the secondary colour chosen for the folder name, so
        // a pen change added in between would recolour it.
        painter.setFont(pathFont);
        painter.drawText(parts.path, Qt::AlignLeft | Qt::AlignVCenter, parts.pathText);
        painter.setFont(sizeFont);
        painter.setPen(Theme::ink().resolved());
        painter.drawText(parts.size, Qt::AlignRight | Qt::AlignVCenter, parts.sizeText);

        // No check for enabled is needed, since isRegionEnabled accepts the reveal button on any
        // folder row, locked ones and those shown during an activity included.
        const bool hovered = state.hoveredRegion == kRevealRegion;
        const bool pressed = state.pressedRegion == kRevealRegion;
        if (hovered || pressed)
            painter.fillPath(Painting::roundedRect(parts.reveal, 6),
                             Painting::withOpacity(Theme::accent().resolved(), pressed ? 0.2 : 0.12));
        SymbolCatalog::paint(painter,
                             QRectF(parts.reveal.center() - QPointF(7.5, 7.5), QSizeF(15, 15)),
                             QStringLiteral("arrow.up.forward.square"), Theme::accent().resolved());
    }

    void paintMore(QPainter& painter, const Card& card, const PaintedRowState& state) const {
        const QString text = fromUtf8(Rules::showMoreTitle(card.items.size(), card.total).value_or(""));
        paintTextButton(painter, moreButton(card), text, moreFont, true, state, kMoreRegion);
    }

    // A borderless button: accent text, a soft fill under the pointer, dimmed while disabled.
    void paintTextButton(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, bool enabled,
                         const PaintedRowState& state, int region) const {
        // Neither hover nor press gives a disabled button a fill, even if the list still reports
        // the pointer over its region.
        const bool pressed = enabled && state.pressedRegion == region;
        if (enabled && (pressed || state.hoveredRegion == region))
            painter.fillPath(Painting::roundedRect(rect, 5),
                             Painting::withOpacity(Theme::accent().resolved(), pressed ? 0.18 : 0.1));
        painter.setFont(font);
        painter.setPen(enabled ? Theme::accent().resolved() : Painting::withOpacity(Theme::secondary().resolved(), 0.6));
        painter.drawText(rect, Qt::AlignCenter, text);
    }

    // `point` is in the row's own coordinates. On a folder row the small parts are tested first
    // and everything else counts as the toggle, including the margins around the reveal button.
    // The warning's rectangle is empty for a movable folder and so contains no point.
    int regionAt(int index, const QPointF& point, const QSizeF& size) const override {
        const Row& row = rows[static_cast<size_t>(index)];
        switch (row.part) {
            case Part::header:
                return headerParts(cardOf(row), size.width()).button.contains(point) ? kGroupRegion : kNoRegion;
            case Part::folder: {
                const FolderParts parts = folderParts(*row.item, size.width());
                if (parts.reveal.contains(point)) return kRevealRegion;
                if (parts.warning.contains(point)) return kMarkRegion;
                return kToggleRegion;
            }
            case Part::more:
                return moreButton(cardOf(row)).contains(point) ? kMoreRegion : kNoRegion;
            case Part::gap:
                break;
        }
        return kNoRegion;
    }

    // Tests the part before touching `item`, which is null outside folder rows. The warning and
    // the header's title fall to the default and are never pressable: the first only carries help,
    // the second only a label.
    bool isRegionEnabled(int index, int region) const override {
        const Row& row = rows[static_cast<size_t>(index)];
        switch (region) {
            case kToggleRegion:
                return row.part == Part::folder && Rules::canToggleRow(!row.item->isMovable(), inputs.activity);
            case kRevealRegion:
                return row.part == Part::folder;
            case kGroupRegion:
                return row.part == Part::header && Rules::canToggleGroup(cardOf(row).eligible, inputs.activity);
            case kMoreRegion:
                return row.part == Part::more;
            default:
                return false;
        }
    }

    // Does not ask whether the region is enabled, so a locked or held row still explains itself on
    // hover.
    QString toolTip(int index, int region) const override {
        const Row& row = rows[static_cast<size_t>(index)];
        if (row.part != Part::folder) return {};
        switch (region) {
            case kToggleRegion:
                return QString::fromUtf8(Rules::rowHelp(*row.item));
            case kMarkRegion:
                return QString::fromUtf8(Rules::markHelp(*row.item));
            case kRevealRegion:
                return PlatformWords::text(PlatformWords::kShowInFileManager);
            default:
                return {};
        }
    }

    // A header: its title (read only) and its group button; a folder: its selection button and
    // its reveal button; the show-more row: its button. Each row is one line.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override {
        const Row& row = rows[static_cast<size_t>(index)];
        std::vector<PaintedControl> controls;
        // The returned pointer is good only until the next call, because adding a control may move
        // the vector's storage. Finish setting up one control before adding another.
        const auto add = [&](int region, const QRectF& rect, QAccessible::Role role, const QString& label) {
            controls.push_back(PaintedControl::of(region, 0, rect, role, label));
            return &controls.back();
        };
        switch (row.part) {
            case Part::header: {
                const Card& card = cardOf(row);
                const HeaderParts parts = headerParts(card, size.width());
                PaintedControl* heading = add(kTitleRegion, parts.title.united(parts.subtitle), QAccessible::Heading,
                                              fromUtf8(title(card.kind)));
                heading->item.hint = fromUtf8(Rules::cardSubtitle(card.selected, card.eligible, card.kind));
                heading->item.value = fromUtf8(SizeText::string(card.bytes, false));
                // Read out but neither pressed nor reached with the keyboard, so focus goes
                // straight to the group button.
                heading->item.pressable = false;
                heading->focusable = false;
                // Named with its card's title: every card has one.
                PaintedControl* group = add(kGroupRegion, parts.button, QAccessible::Button, parts.buttonText);
                group->radius = 5;
                group->item.value = fromUtf8(title(card.kind));
                group->item.disabled = !Rules::canToggleGroup(card.eligible, inputs.activity);
                group->item.disabledReason =
                    fromUtf8(Rules::selectionLockedReason(false, card.eligible, inputs.activity));
                break;
            }
            case Part::folder: {
                const bool unreadable = !row.item->isMovable();
                const FolderParts parts = folderParts(*row.item, size.width());
                // The full names, not the shortened ones from folderParts, so that what is read
                // out does not depend on the window's width.
                const QString name = PlainText::fromBytes(Rules::projectName(row.item->path)) +
                                     QStringLiteral(" / ") + PlainText::fromBytes(Rules::folderName(row.item->path));
                const QString path = PlainText::forLabel(PlainText::fromBytes(row.item->path));
                // Covers the row below the separator and stops 4 short of the reveal button,
                // halfway across the gap, so the outlines of the two controls stay apart.
                PaintedControl* toggle = add(kToggleRegion, QRectF(0, 1, parts.reveal.left() - kRowGap / 2, size.height() - 1),
                                             QAccessible::CheckBox, PlainText::forLabel(name));
                toggle->radius = 4;
                toggle->item.hint = path + QStringLiteral(". ") + QString::fromUtf8(Rules::rowHelp(*row.item));
                toggle->item.value = parts.sizeText;
                toggle->item.checkable = true;
                toggle->item.checked = isSelected(*row.item);
                toggle->item.disabled = !Rules::canToggleRow(unreadable, inputs.activity);
                // A folder that cannot move says why (unreadable, or no Trash on its disk); else what holds the selection.
                toggle->item.disabledReason = unreadable ? QString::fromUtf8(Rules::rowHelp(*row.item))
                                                         : fromUtf8(Rules::selectionLockedReason(false, 1, inputs.activity));
                add(kRevealRegion, parts.reveal, QAccessible::Button,
                    PlatformWords::text(PlatformWords::kShowNamedLead) +
                        PlainText::fromBytes(Rules::folderName(row.item->path)) +
                        PlatformWords::text(PlatformWords::kInFileManager))
                    ->item.hint = path;
                break;
            }
            case Part::more: {
                PaintedControl* more =
                    add(kMoreRegion, moreButton(cardOf(row)), QAccessible::Button,
                        fromUtf8(Rules::showMoreTitle(cardOf(row).items.size(), cardOf(row).total).value_or("")));
                more->radius = 5;
                more->item.value = fromUtf8(title(cardOf(row).kind));
                break;
            }
            case Part::gap:
                break;
        }
        return controls;
    }

    // Replaced as a whole by build. Its shared result owns the folders that `rows` points into, so
    // the two must never be updated separately.
    Inputs inputs;
    std::vector<Row> rows;
    std::vector<std::pair<int, int>> spans;  // first and last row of each card, gap excluded
    // Set by the widget's constructor once the list exists, because the list itself needs the
    // delegate first. paintRow reads the card's bounds from it.
    PaintedRowList* list = nullptr;
    QFont titleFont, subtitleFont, headerSizeFont, groupFont, projectFont, folderFont, pathFont, sizeFont, moreFont;
    double headerHeight = 0;
    double folderHeight = 0;
    double moreHeight = 0;
    // Mutable because the geometry helpers are const and fill it as they measure. The key pairs
    // the font's key with the text, as the same text is measured in several fonts.
    mutable std::map<std::pair<QString, QString>, double> advances;
};

// --- DevCleanupGroupList

DevCleanupGroupList::DevCleanupGroupList(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), delegate_(std::make_unique<Delegate>()) {
    list_ = new PaintedRowList(*delegate_, environment, this);
    list_->setKeyboardNavigable(true);
    list_->setAccessibleName(QString::fromUtf8(Rules::kGroupListName));
    // Closes the circle between the two and has to happen before the first row is painted.
    delegate_->list = list_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // The id is resolved against the list as it is now; one that is no longer there is ignored.
    // The signals carry a path or a kind, never a row index, since an index means nothing after
    // the next setInputs.
    connect(list_, &PaintedRowList::rowClicked, this, [this](const std::string& id, int region) {
        const int index = list_->indexOf(id);
        if (index < 0) return;
        const Delegate::Row& row = delegate_->rows[static_cast<size_t>(index)];
        switch (region) {
            case kToggleRegion:
                if (row.item) emit rowToggled(row.item->path);
                break;
            case kRevealRegion:
                if (row.item) emit revealRequested(row.item->path);
                break;
            case kGroupRegion:
                emit groupToggled(delegate_->cardOf(row).kind);
                break;
            case kMoreRegion:
                emit moreRequested(delegate_->cardOf(row).kind);
                break;
            default:
                break;
        }
    });
}

// Defined here, where Delegate is a complete type, as the unique_ptr in the header needs that to
// delete it.
DevCleanupGroupList::~DevCleanupGroupList() = default;

PaintedRowList* DevCleanupGroupList::list() const {
    return list_;
}

// The prefixes keep a card's header, show-more and gap rows apart although they share one title.
// setInputs compares these ids to tell whether the layout changed, so they must not carry counts
// or sizes.
std::string DevCleanupGroupList::headerID(DevCleanupKind kind) {
    return "header:" + std::string(title(kind));
}

std::string DevCleanupGroupList::rowID(const std::string& path) {
    return "row:" + path;
}

std::string DevCleanupGroupList::moreID(DevCleanupKind kind) {
    return "more:" + std::string(title(kind));
}

void DevCleanupGroupList::setInputs(Inputs inputs) {
    std::vector<std::string> ids;
    std::vector<double> heights;
    // Runs even when the ids turn out the same, because counts, sizes, activity and item pointers
    // may be new. Until the list is updated below, the delegate describes the new rows and the
    // list the old ones, so nothing may paint or hit-test in between.
    delegate_->build(inputs, ids, heights);
    // Comparing ids is enough: a height depends on the row's kind and, for a gap, on whether it is
    // the last, and equal ids settle both. A changed selection alone ends up here and costs a
    // repaint.
    if (ids == list_->rows()) {
        list_->rowsChanged();
    } else {
        list_->setRows(std::move(ids), std::move(heights));
    }
    // Needed on both paths, since a checked state, a button title or a disabled reason can change
    // while the rows stay the same.
    AccessibleItems::notifyChanged(list_);
}

void DevCleanupGroupList::scrollToTop() {
    list_->scrollToOffset(0, Animation::none());
}

// Works out the part in row coordinates with the delegate's helpers, then shifts it by the row's
// position in the list. A region that does not belong to the row's kind leaves `local` empty.
QRectF DevCleanupGroupList::regionRect(const std::string& id, int region) const {
    const int index = list_->indexOf(id);
    if (index < 0) return {};
    const QRectF rect = list_->rowRect(index);
    const Delegate::Row& row = delegate_->rows[static_cast<size_t>(index)];
    QRectF local;
    switch (row.part) {
        case Delegate::Part::header:
            if (region == kGroupRegion) local = delegate_->headerParts(delegate_->cardOf(row), rect.width()).button;
            break;
        case Delegate::Part::folder: {
            const Delegate::FolderParts parts = delegate_->folderParts(*row.item, rect.width());
            if (region == kRevealRegion) local = parts.reveal;
            if (region == kMarkRegion) local = parts.warning;
            // Reaches over the warning as well, although regionAt reports a point on that symbol
            // as kMarkRegion.
            if (region == kToggleRegion) local = QRectF(0, 1, parts.reveal.left(), rect.height() - 1);
            break;
        }
        case Delegate::Part::more:
            if (region == kMoreRegion) local = delegate_->moreButton(delegate_->cardOf(row));
            break;
        case Delegate::Part::gap:
            break;
    }
    // Returns a plain empty rectangle and not an empty one moved to the row, so asking for the
    // warning of a movable folder gives no position.
    return local.isEmpty() ? QRectF() : local.translated(rect.topLeft());
}

bool DevCleanupGroupList::isRegionEnabled(const std::string& id, int region) const {
    const int index = list_->indexOf(id);
    return index >= 0 && delegate_->isRegionEnabled(index, region);
}

QString DevCleanupGroupList::toolTip(const std::string& id, int region) const {
    const int index = list_->indexOf(id);
    return index < 0 ? QString() : delegate_->toolTip(index, region);
}

// A folder's names and path come back as shortened for the list's current width, while a header's
// title and subtitle come back in full even where paintHeader cuts them. An unknown id or a gap
// gives an empty string.
QString DevCleanupGroupList::texts(const std::string& id) const {
    const int index = list_->indexOf(id);
    if (index < 0) return {};
    const Delegate::Row& row = delegate_->rows[static_cast<size_t>(index)];
    const double width = list_->rowRect(index).width();
    QStringList parts;
    switch (row.part) {
        case Delegate::Part::header: {
            const Card& card = delegate_->cardOf(row);
            parts << fromUtf8(title(card.kind)) << fromUtf8(Rules::cardSubtitle(card.selected, card.eligible, card.kind))
                  << fromUtf8(SizeText::string(card.bytes, false)) << delegate_->headerParts(card, width).buttonText;
            break;
        }
        case Delegate::Part::folder: {
            const Delegate::FolderParts folder = delegate_->folderParts(*row.item, width);
            parts << folder.projectText << folder.folderText << folder.pathText << folder.sizeText
                  << QString::fromLatin1(Rules::rowMarkSymbol(
                         Rules::rowMark(!row.item->isMovable(), delegate_->isSelected(*row.item))));
            break;
        }
        case Delegate::Part::more:
            parts << fromUtf8(Rules::showMoreTitle(delegate_->cardOf(row).items.size(), delegate_->cardOf(row).total)
                                  .value_or(""));
            break;
        case Delegate::Part::gap:
            break;
    }
    return PlainText::withoutIsolates(parts.join(QStringLiteral(" | ")));
}
