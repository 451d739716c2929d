#pragma once
// The one way a widget keeps up with a live change of appearance. What is drawn in a paint event
// with colours resolved there from Theme, and icons from SymbolCatalog::qicon (resolved whenever
// they are drawn), follow by themselves. Anything else made from a theme colour (a palette role,
// a style sheet, a pixmap) is made through `follow`, which makes it now and again after every
// change of appearance, or, for palette roles, through `setColor`.
// Main thread only.

#include "ViewKit/Theme.h"

#include <QPalette>

#include <functional>
#include <initializer_list>

class QObject;
class QWidget;

namespace ThemeBinding {

// Runs `make` now and again after each change of appearance, for as long as `owner` lives.
void follow(QObject* owner, std::function<void()> make);

// The palette groups a colour is set in.
enum class Groups {
    all,       // active, inactive and disabled
    enabled,   // active and inactive
    disabled,  // disabled only
};

// Sets `roles` of `widget`'s palette in `groups` to `colour` as the appearance in force resolves
// it, now and after each change of appearance. A later colour for the same role and group
// replaces the earlier one.
void setColor(QWidget* widget, std::initializer_list<QPalette::ColorRole> roles, const ThemeColor& colour,
              Groups groups = Groups::all);

}  // namespace ThemeBinding
