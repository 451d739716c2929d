#include "ToolWindows/ToolWindowHost.h"

#include <QtGlobal>

#include "ViewKit/SheetHost.h"

namespace {

const QString kSheetKey = QString::fromUtf8(kToolSheetKey);

}  // namespace

ToolWindowHost::ToolWindowHost(SheetHost& sheets, ToolWindowContext context, QObject* parent)
    : QObject(parent), sheets_(sheets), context_(std::move(context)) {
    connect(&sheets_, &SheetHost::sheetShown, this, [this](const QString& key) {
        if (key == kSheetKey && presented_) emit appeared(*presented_);
    });
}

ToolWindowHost::~ToolWindowHost() = default;

void ToolWindowHost::registerWindow(TavrikTool tool, Factory factory) {
    if (factory) factories_[tool] = std::move(factory);
}

bool ToolWindowHost::hasWindow(TavrikTool tool) const {
    return factories_.contains(tool);
}

ToolWindow* ToolWindowHost::makeWindow(TavrikTool tool) const {
    const auto found = factories_.find(tool);
    Q_ASSERT_X(found != factories_.end(), "ToolWindowHost", "a tool was asked for that registered no window");
    return found != factories_.end() ? found->second(context_) : nullptr;
}

void ToolWindowHost::present(TavrikTool tool) {
    if (presented_ == tool && sheets_.isPresented(kSheetKey)) return;
    dismiss();
    ToolWindow* window = makeWindow(tool);
    if (!window) return;
    presented_ = tool;
    window_ = window;
    connect(window, &ToolWindow::closeRequested, this, [this, window, tool] {
        if (window_ != window || !window->mayClose()) return;
        sheets_.dismiss(kSheetKey);
        userClosed(tool);
    });
    // A window that fixed its size gets a sheet of exactly that size.
    const std::optional<QSize> size =
        window->minimumSize() == window->maximumSize() ? std::optional(window->minimumSize()) : std::nullopt;
    QPointer<ToolWindow> guard(window);
    SheetHost::setStandsForWindow(window);
    sheets_.present(
        kSheetKey, window, [this, tool] { userClosed(tool); }, size,
        [guard] { return !guard || guard->mayClose(); });
}

void ToolWindowHost::dismiss() {
    presented_.reset();
    window_ = nullptr;
    sheets_.dismiss(kSheetKey);
}

bool ToolWindowHost::isShown() const {
    return presented_ && sheets_.isShown(kSheetKey);
}

void ToolWindowHost::userClosed(TavrikTool tool) {
    presented_.reset();
    window_ = nullptr;
    emit closedByUser(tool);
}
