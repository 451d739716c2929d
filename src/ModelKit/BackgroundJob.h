#pragma once
// One kind of background work of a main-thread model (a scan, a measurement, a cleanup, a
// check): the recurring shape of "take a token, run off the main thread, hop back, apply only
// if still current" in one place.
//
// `start` makes a new run the job's current one, with a fresh token (a ScanCancellation), and
// hands the work to the model's background runner. The work reads the token to stop early and
// hands its results back with `Run::post`; a posted step runs on the main thread, as one step of
// the model's transaction (MainThreadHop), and only while its run is still the job's current run
// and its token is not set. A run that was stopped (`cancel`), superseded (a later `start`) or
// forgotten (`finish`) is therefore dropped without a word, and its late results never land on
// the state of a later run. Which jobs refuse or stop which others is the model's rule, not the
// job's (DiskMapJobRules for the disk map model).
//
//     scanJob_.start(services_.runInBackground, [folder](const ScanJob::Run& run) {
//         auto outcome = scanner(folder, run.cancellation());          // background thread
//         run.post([outcome](DiskMapModel& model) { model.apply(outcome); });  // if current
//     });
//
// Main thread: everything but `Run`, whose members any thread may call.

#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "ModelKit/MainThreadHop.h"
#include "Scanning/ScanCancellation.h"

// What a model says when work it was asked for cannot start because no thread can be had (the
// user's task limit, no address space left): `start` returned false.
inline constexpr char kNoThreadRefusal[] =
    "Tavrik can\u2019t start this now: the system allows it no more tasks. Close some apps and try again.";
// What a launch says, on its error stream alone, when it cannot have the threads its windows need:
// the application, and the widget host.
inline constexpr char kNoThreadLaunchRefusal[] =
    "Tavrik can\u2019t start: the system allows it no more tasks. Close some apps and try again.";
inline constexpr char kNoThreadWidgetsRefusal[] =
    "Tavrik\u2019s widgets can\u2019t start: the system allows them no more tasks. Close some apps and try again.";

template <typename Model>
class BackgroundJob {
    // The current run's token, shared with the runs' posted steps, which read it on the main
    // thread.
    struct Current {
        std::shared_ptr<ScanCancellation> token;
    };

public:
    using Hop = MainThreadHop<Model>;
    // Runs a job off the main thread and returns at once.
    using Runner = std::function<void(std::function<void()>)>;

    // One run as its work sees it.
    class Run {
    public:
        const ScanCancellation& cancellation() const { return *token_; }
        bool isCancelled() const { return token_->isCancelled(); }
        // Queues `step` for the main thread; it runs there only while this run is current.
        void post(std::function<void(Model&)> step) const {
            hop_->post([current = current_, token = token_, step = std::move(step)](Model& model) {
                if (current->token != token || token->isCancelled()) return;
                step(model);
            });
        }

    private:
        friend class BackgroundJob;
        Run(std::shared_ptr<Hop> hop, std::shared_ptr<Current> current,
            std::shared_ptr<ScanCancellation> token)
            : hop_(std::move(hop)), current_(std::move(current)), token_(std::move(token)) {}

        std::shared_ptr<Hop> hop_;
        std::shared_ptr<Current> current_;
        std::shared_ptr<ScanCancellation> token_;
    };

    explicit BackgroundJob(std::shared_ptr<Hop> hop)
        : hop_(std::move(hop)), current_(std::make_shared<Current>()) {}
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Makes a new run current and hands `work` to `runner`. The run that was current before is
    // superseded (its steps are dropped from now on) but its token is not set: `cancel` first
    // where it must stop. False when the runner could not take the work (no thread could be had,
    // `std::system_error`): then no run is current, and the model says so where it matters.
    bool start(const Runner& runner, std::function<void(const Run&)> work) {
        current_->token = std::make_shared<ScanCancellation>();
        Run run(hop_, current_, current_->token);
        const std::shared_ptr<ScanCancellation> token = current_->token;
        try {
            runner([run = std::move(run), work = std::move(work)] { work(run); });
        } catch (const std::system_error&) {
            if (current_->token == token) current_->token.reset();
            return false;
        }
        return true;
    }

    // A run is current: started, and neither cancelled nor finished since.
    bool isRunning() const { return current_->token != nullptr; }

    // Sets the current run's token (its work stops at its next test) and forgets the run. Nothing
    // when none runs.
    void cancel() {
        if (current_->token) current_->token->cancel();
        current_->token.reset();
    }

    // Forgets the current run without setting its token: its work is over, or its answer is no
    // longer wanted.
    void finish() { current_->token.reset(); }

private:
    std::shared_ptr<Hop> hop_;
    std::shared_ptr<Current> current_;
};

// Hands `work`, which is no job's run, to a background runner as `BackgroundJob::start` does;
// false when no thread could be had (`std::system_error`): the work is dropped.
inline bool runIfThreadFree(const std::function<void(std::function<void()>)>& runner, std::function<void()> work) {
    try {
        runner(std::move(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
