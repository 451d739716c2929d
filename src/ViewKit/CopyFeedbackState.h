#pragma once
// The copy button's logic, without the widget. A press asks the guard first (false: nothing at
// all happens), replaces the clipboard's text with the value, and only when the clipboard holds
// that text afterwards takes a new token, shows "Copied" and schedules a reset 2 seconds later;
// the reset returns the label to the title only if its token is still the latest, so every
// successful press restarts the two seconds and an earlier press's reset changes nothing. A
// clipboard that did not take the text shows no feedback (an earlier "Copied" still ends on its
// own time). The label change cross-fades with the house curve over 0.18 s, or switches at once
// under reduce motion (the reset uses the setting as it was at the press).
// `changed` is called after every change the view must draw. Main thread only.

#include "ViewKit/AnimatedValue.h"

#include <QString>

#include <functional>
#include <string>

class Clipboard;
class QObject;
class ViewTimeline;

class CopyFeedbackState {
public:
    static constexpr double kFeedbackSeconds = 2.0;
    static constexpr double kFadeSeconds = 0.18;

    enum class Press { refused, notTaken, copied };

    CopyFeedbackState(Clipboard& clipboard, ViewTimeline& timeline, QObject* context,
                      std::function<void()> changed = {});

    // `value` is UTF-8 text; `guard` may be empty (always allows).
    Press press(const std::string& value, const std::function<bool()>& guard, bool reduceMotion);

    bool copied() const { return copied_; }
    unsigned long long token() const { return token_; }
    // 0 showing the title, 1 showing "Copied", between while cross-fading.
    double feedbackProgress() const;
    bool isAnimating() const;

private:
    void setCopied(bool copied, const Animation& animation);

    Clipboard& clipboard_;
    ViewTimeline& timeline_;
    QObject* context_;
    std::function<void()> changed_;
    bool copied_ = false;
    unsigned long long token_ = 0;
    AnimatedValue progress_;
};
