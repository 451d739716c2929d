#pragma once
// Dates are whole microseconds on the system clock, so that saving and loading a date
// through a property list gives back exactly the same value.

#include <chrono>

using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

inline Timestamp nowTimestamp() {
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}
