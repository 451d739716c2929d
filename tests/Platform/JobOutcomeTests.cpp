// The outcome of a job that can be stopped or fail: exactly one of value, cancelled, failed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/JobOutcome.h"

namespace {

TEST(JobOutcome, HoldsExactlyOneOfValueCancelledAndFailed) {
    struct Case {
        const char* name;
        JobOutcome<int> outcome;
        bool value;
        bool cancelled;
        bool failed;
        std::string reason;
    };
    // The rows with 0 and with an empty reason pin down that the state is stored on its own, not
    // worked out from the value or the text.
    const Case cases[] = {
        {"value", JobOutcome<int>(7), true, false, false, ""},
        {"value 0 is still a value", JobOutcome<int>(0), true, false, false, ""},
        {"cancelled", JobOutcome<int>::cancelled(), false, true, false, ""},
        {"failed", JobOutcome<int>::failed("The folder is gone."), false, false, true, "The folder is gone."},
        {"failed without a reason", JobOutcome<int>::failed(""), false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome.hasValue(), c.value);
        // The conversion tells whether a value is held, not what it is: JobOutcome<int>(0) must
        // give true.
        EXPECT_EQ(static_cast<bool>(c.outcome), c.value);
        EXPECT_EQ(c.outcome.isCancelled(), c.cancelled);
        EXPECT_EQ(c.outcome.isFailed(), c.failed);
        // Checked for every row, so an outcome that did not fail must report an empty reason.
        EXPECT_EQ(c.outcome.failureReason(), c.reason);
    }
    EXPECT_EQ(*JobOutcome<int>(7), 7);
    EXPECT_THROW((void)JobOutcome<int>::cancelled().value(), std::bad_variant_access);
}

TEST(JobOutcome, MovesItsValueOutAndMapsOnlyAValue) {
    JobOutcome<std::unique_ptr<int>> owned(std::make_unique<int>(5));
    // A unique_ptr cannot be copied, so this compiles only if value() on an rvalue lets the
    // content be moved out.
    std::unique_ptr<int> taken = std::move(owned).value();
    // Stops the test here on null, before the next line dereferences it.
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 5);

    auto length = [](std::string text) { return text.size(); };
    EXPECT_EQ(*JobOutcome<std::string>("four").map(length), 4u);
    EXPECT_TRUE(JobOutcome<std::string>::cancelled().map(length).isCancelled());
    // The mapping changes the type from std::string to size_t, so the reason has to be carried
    // into a new outcome.
    const JobOutcome<size_t> failed = JobOutcome<std::string>::failed("unreadable").map(length);
    EXPECT_TRUE(failed.isFailed());
    EXPECT_EQ(failed.failureReason(), "unreadable");
}

}  // namespace
