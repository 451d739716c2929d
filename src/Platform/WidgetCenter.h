#pragma once
// The widget host's reload service: asks the host to read the widget's data again and
// redraw the widgets of one kind. Writers of widget data hold one and call it after each
// successful write; a host that is not running simply misses the request. Implementations
// must be callable from any thread and must not block.

#include <string_view>

class WidgetCenter {
public:
    virtual ~WidgetCenter() = default;
    virtual void reloadTimelines(std::string_view kind) = 0;
};
