/*
 * Picks a symbol and a theme colour by kind and has them drawn anew on request; a pixmap already
 * handed out keeps its colour.
 */
#include "ViewKit/AlertSymbol.h"

#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"

namespace AlertSymbol {

QPixmap pixmap(Kind kind, int logicalSize) {
    if (kind == Kind::warning)
        return SymbolCatalog::icon(QStringLiteral("exclamationmark.triangle.fill"), logicalSize, Theme::review());
    return SymbolCatalog::icon(QStringLiteral("info.circle.fill"), logicalSize, Theme::accent());
}

}  // namespace AlertSymbol
