#include "MainWindow/StatusViews/ExplorerStatusRules.h"

#include "Platform/Paths.h"
#include "Scanning/SizeText.h"
#include "ViewKit/PlainText.h"

namespace {

QString sizeText(int64_t bytes) {
    return QString::fromStdString(SizeText::string(bytes, false));
}
QString shareText(int64_t part, int64_t whole) {
    return QString::fromStdString(SizeText::share(part, whole));
}
QString categoryTitle(DiskCategory category) {
    const std::string_view title = ::title(category);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}
const QString kDot = QStringLiteral(" \u00B7 ");

}  // namespace

StatusReadout chooseStatusReadout(const ExplorerStatusInputs& inputs, bool hasHoverNode) {
    if (inputs.spotlightRecommendation) return StatusReadout::recommendation;
    if (inputs.spotlightLargeFile) return StatusReadout::largeFile;
    if (inputs.showHover && hasHoverNode) return StatusReadout::hover;
    if (inputs.showCleanup && inputs.selectedCleanupCount > 0 && inputs.visibleCleanupCount == 0)
        return StatusReadout::elsewhere;
    if (inputs.showCleanup) return StatusReadout::cleanup;
    if (inputs.selectedCategory) return StatusReadout::category;
    return StatusReadout::mapped;
}

StatusReadoutTexts statusReadoutTexts(StatusReadout readout, const ExplorerStatusInputs& inputs,
                                      const DiskNode* hoverNode) {
    switch (readout) {
    case StatusReadout::recommendation: {
        const Recommendation& item = *inputs.spotlightRecommendation;
        const QString title = PlainText::fromBytes(item.title);
        return {title, QStringLiteral("Previewing") + kDot + sizeText(item.bytes),
                QStringLiteral("Hover preview of ") + title +
                    QStringLiteral("; this does not change cleanup selections"),
                QStringLiteral("Previewing ") + title + QStringLiteral(", ") + sizeText(item.bytes)};
    }
    case StatusReadout::largeFile: {
        const LargeFile& file = *inputs.spotlightLargeFile;
        const QString name = PlainText::fromBytes(Paths::lastComponent(file.path));
        return {name, QStringLiteral("Largest file") + kDot + sizeText(file.bytes), PlainText::fromBytes(file.path),
                QStringLiteral("Previewing largest file ") + name + QStringLiteral(", ") + sizeText(file.bytes)};
    }
    case StatusReadout::hover: {
        if (!hoverNode) return {};
        const QString name = PlainText::fromBytes(hoverNode->name);
        const QString category = categoryTitle(hoverNode->category);
        const QString size = sizeText(hoverNode->bytes);
        const QString share = shareText(hoverNode->bytes, inputs.viewBytes);
        return {name, size + kDot + share + QStringLiteral(" of view"), name + kDot + category,
                name + QStringLiteral(", ") + size + QStringLiteral(", ") + share +
                    QStringLiteral(" of current view, ") + category};
    }
    case StatusReadout::elsewhere:
        return {QStringLiteral("Selected items are elsewhere"), QStringLiteral("View the scan root"),
                QStringLiteral("Return to the scan root to see selected safe cleanup locations"),
                QStringLiteral("Selected safe items are outside this folder. Return to scan root")};
    case StatusReadout::cleanup: {
        if (inputs.selectedCleanupCount > 0) {
            const QString count = QString::number(inputs.selectedCleanupCount);
            const QString size = sizeText(inputs.selectedCleanupBytes);
            return {count + QStringLiteral(" safe selected"), size + QStringLiteral(" at scan"), {},
                    count + (inputs.selectedCleanupCount == 1 ? QStringLiteral(" safe item selected, ")
                                                              : QStringLiteral(" safe items selected, ")) +
                        size +
                        QStringLiteral(" measured at scan; actual savings may differ")};
        }
        return {QStringLiteral("Cleanup focus"), QStringLiteral("Select safe items to highlight"), {},
                QStringLiteral("Cleanup focus. Select safe items to highlight their space")};
    }
    case StatusReadout::category: {
        const QString title = categoryTitle(*inputs.selectedCategory);
        const QString first = inputs.categoryIsPreview ? QStringLiteral("Preview") + kDot + title : title;
        return {first,
                sizeText(inputs.focusedCategoryBytes) + kDot + shareText(inputs.focusedCategoryBytes, inputs.viewBytes) +
                    QStringLiteral(" of view"),
                {}, {}};
    }
    case StatusReadout::mapped: break;
    }
    return {inputs.mappedText, inputs.detailText.value_or(QString()), inputs.detailHelp.value_or(QString()),
            inputs.unfollowedText ? inputs.mappedText + QStringLiteral(". ") + *inputs.unfollowedText
                                  : QString()};
}
