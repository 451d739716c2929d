#pragma once
// A push button that puts a text on the clipboard and confirms it in its own label: the title,
// or "Copied" for two seconds after a press whose text the clipboard really took (see
// CopyFeedbackState). The label change cross-fades; under reduce motion it switches at once. The
// button sets no font, colour or style of its own, so the caller's apply; its accessible name is
// the label shown. The title is shown literally (a name in it stays plain text). GUI thread only.

#include "ViewKit/CopyFeedbackState.h"
#include "ViewKit/ViewEnvironment.h"

#include <QPushButton>

#include <functional>
#include <optional>
#include <string>

class AnimationDriver;
class MotionPreferences;

class CopyFeedbackButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr const char* kCopiedText = "Copied";

    // `beforeCopy` is asked first on every press; false cancels it. Empty: always allowed.
    CopyFeedbackButton(const QString& title, const QString& value, std::function<bool()> beforeCopy = {},
                       ViewEnvironment environment = {}, QWidget* parent = nullptr);
    ~CopyFeedbackButton() override;

    void setTitle(const QString& title);
    void setValue(const QString& value) {
        value_ = value;
        bytes_.reset();
    }
    // Copies exactly these bytes from now on (a path need not be valid UTF-8, and its shown
    // text would turn such bytes into replacement characters); `value()` is their readable form.
    void setValueBytes(std::string bytes);
    QString title() const { return title_; }
    QString value() const { return value_; }
    const CopyFeedbackState& feedback() const { return state_; }
    // The label as it reads now.
    QString labelText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pressed();
    void stateChanged();

    QString title_;
    QString value_;
    std::optional<std::string> bytes_;
    std::function<bool()> beforeCopy_;
    MotionPreferences& motion_;
    CopyFeedbackState state_;
    AnimationDriver* driver_ = nullptr;
};
