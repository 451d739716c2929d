#pragma once
// The error of the cleanup executor's internal steps: one user-facing message, shown exactly as
// it stands. It never leaves CleanupExecutor: each item turns it into the `detail` of a failed
// CleanupItemResult.

#include <exception>
#include <string>
#include <utility>

class CleanupError : public std::exception {
public:
    explicit CleanupError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};
