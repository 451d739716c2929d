#pragma once
// The symbol a message box shows beside its message, drawn from the application's own symbols
// in place of the toolkit's fallback icons: "exclamationmark.triangle.fill" in Theme.review for a
// warning, "info.circle.fill" in Theme.accent for a notice, in the current appearance's colours.
// GUI thread only.

#include <QPixmap>

namespace AlertSymbol {

enum class Kind { notice, warning };

// `logicalSize` pixels square at the application's pixel ratio.
QPixmap pixmap(Kind kind, int logicalSize);

}  // namespace AlertSymbol
