#pragma once
// What could still wake an idle window: the timers registered with the event dispatcher on some
// objects and on every object below them. A window none of whose objects holds a timer, with
// nothing posted, takes no wake-up until something from outside (input, a model) comes.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

#include <initializer_list>
#include <string>
#include <vector>

namespace tavrik::test {

// Runs what is posted, then describes each timer registered on `roots` and on the objects below
// them ("class name: interval ms").
inline std::vector<std::string> timersBelow(std::initializer_list<QObject*> roots) {
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    std::vector<std::string> timers;
    const auto note = [&](QObject* object) {
        for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(object))
            timers.push_back(std::string(object->metaObject()->className()) + ": " + std::to_string(timer.interval) +
                             " ms");
    };
    for (QObject* root : roots) {
        note(root);
        for (QObject* object : root->findChildren<QObject*>())
            note(object);
    }
    return timers;
}

}  // namespace tavrik::test
