#pragma once
// Rows and columns that stack a view's parts edge to edge: no margins unless given, a fixed
// spacing between items. GUI thread only.

#include <QBoxLayout>
#include <QMargins>

namespace TightLayouts {

inline QHBoxLayout* row(QWidget* host, int spacing, const QMargins& margins = {}) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

inline QVBoxLayout* column(QWidget* host, int spacing, const QMargins& margins = {}) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace TightLayouts
