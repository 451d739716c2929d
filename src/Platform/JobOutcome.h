#pragma once
// What an engine call that can be stopped or can fail hands back: its value, "cancelled" (the
// caller's ScanCancellation was set; the caller asked for this and says nothing), or "failed"
// with a reason (the work could not be done; the reason is a plain sentence for a message or a
// report). Exactly one of the three holds. A plain value type: copy it, move it, return it
// across threads.
//
//     JobOutcome<Snapshot> outcome = Engine::run(folder, cancellation);
//     if (outcome.isCancelled()) return;                    // stopped: no word
//     if (outcome.isFailed()) show(outcome.failureReason());
//     else use(*outcome);

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

template <typename T>
class JobOutcome {
public:
    using Value = T;

    JobOutcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}

    static JobOutcome cancelled() { return JobOutcome(Cancelled{}); }
    // `reason` should say what went wrong in a sentence; an empty reason is still a failure.
    static JobOutcome failed(std::string reason) { return JobOutcome(Failed{std::move(reason)}); }

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    bool isCancelled() const { return state_.index() == 1; }
    bool isFailed() const { return state_.index() == 2; }

    // The value; only while `hasValue()` (std::bad_variant_access otherwise).
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The reason of a failure; empty for a value or a cancellation.
    const std::string& failureReason() const {
        static const std::string kNone;
        const Failed* failure = std::get_if<2>(&state_);
        return failure ? failure->reason : kNone;
    }

    // The same outcome with the value turned into another by `convert`; a cancellation or a
    // failure passes through unchanged.
    template <typename Convert>
    auto map(Convert&& convert) && -> JobOutcome<std::invoke_result_t<Convert, T&&>> {
        using Other = JobOutcome<std::invoke_result_t<Convert, T&&>>;
        if (isCancelled()) return Other::cancelled();
        if (isFailed()) return Other::failed(failureReason());
        return Other(std::forward<Convert>(convert)(std::move(*this).value()));
    }

private:
    struct Cancelled {};
    struct Failed {
        std::string reason;
    };
    explicit JobOutcome(Cancelled) : state_(std::in_place_index<1>) {}
    explicit JobOutcome(Failed failure) : state_(std::in_place_index<2>, std::move(failure)) {}

    std::variant<T, Cancelled, Failed> state_;
};
