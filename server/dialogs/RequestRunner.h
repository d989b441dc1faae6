#pragma once
// RequestRunner: a dialog handler's requests run on a worker thread, so the user-interface
// thread never blocks in the engine's request path. The handler is the logic class's own
// straight-line code; it is built over the runner's Link() and Host() instead of the real ones:
//   - Link() sends each request in order on the worker and counts it for the progress bar;
//     once cancelled it sends nothing more and every further request fails at once;
//   - Host() runs each message box, beep, sub-dialog or file chooser on the user-interface
//     thread (posted through the UiQueue) while the worker waits; once cancelled they are
//     answered at once (no box, Cancel, no file) and nothing more appears.
// Called on the user-interface thread itself (a handler run there, as tests do), both pass
// straight through.
//
// The dialog takes no input while a job runs. Cancel() stops a job between two requests;
// when the job has ended cancelled, the steps it kept for that (RequestLink::KeepForCancel,
// such as a reader's scanning turned back on) go out, one request each, in the order kept,
// before the job counts as ended. Shutdown() (the dialog's end, also on SIGTERM's orderly way
// out) cancels, gives up the request in flight (it returns 0 at once, its answer is dropped and
// the link thread sends no further attempt of it), hands the kept steps to the link to be sent
// after the close (RequestLink::SendAfterClose) and joins the worker, before the dialog goes
// and before the engine's Stop, so that closing a dialog never waits for a silent device.
// Progress and the end are posted to the user-interface thread and never reach a runner that
// is gone.

#include "server/road/LinkSleeper.h"
#include "server/dialogs/DialogHost.h"
#include "server/dialogs/RequestLink.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// Runs posted work on the user-interface thread, in order (QtUiQueue: the Qt event loop).
class UiQueue {
public:
    virtual ~UiQueue() = default;
    virtual void Post(std::function<void()> work) = 0;
};

// The waits a handler makes between its requests: on a runner's worker a wait ends at once when
// the runner shuts down; on any other thread it lasts its whole time.
class JobSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override;
};

class RequestRunner {
public:
    // progress(done, total) and finished() run on the user-interface thread.
    struct Callbacks {
        std::function<void(int done, int total)> progress;
        std::function<void()> finished;
    };

    RequestRunner(UiQueue& ui, RequestLink& link, DialogHost& host);
    ~RequestRunner();   // Shutdown
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    RequestLink& Link() { return link_; }
    DialogHost& Host() { return host_; }

    // Starts `job` on the worker, `total` being the most requests it sends (the bar's range).
    // False when a job runs.
    bool Start(std::function<void()> job, int total, Callbacks callbacks);
    bool Busy() const;
    // No further request is sent; the job ends after the current one.
    void Cancel();
    bool Cancelled() const;
    // Cancel, give up the request in flight, answer a waiting host call, join the worker.
    // User-interface thread.
    void Shutdown();

private:
    struct Pending;
    class RunnerLink final : public RequestLink {
    public:
        explicit RunnerLink(RequestRunner& r, RequestLink& inner) : r_(r), inner_(inner) {}
        int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override;
        // On the worker (a handler run on the user-interface thread is never cancelled, keeps nothing).
        bool Cancelled() const override { return r_.OnWorker() && r_.Cancelled(); }
        void KeepForCancel(int key, std::span<const std::uint8_t> request, std::size_t len) override;
        void DropForCancel(int key) override;
        // Worker: after a cancelled job, the kept steps through the real link; once the runner
        // shuts down, what is left of them is handed to SendAfterClose.
        void SendCancelSteps();

    private:
        struct Kept {
            int key;
            KeptRequest step;
        };
        RequestRunner& r_;
        RequestLink& inner_;
        std::vector<Kept> kept_;   // under r_.mutex_
    };
    class RunnerHost final : public DialogHost {
    public:
        explicit RunnerHost(RequestRunner& r, DialogHost& inner) : r_(r), inner_(inner) {}
        void ShowMessage(int stringId, std::vector<std::string> args, MessageIcon icon) override;
        void Beep() override;
        bool RunDialog(DialogLogic& logic) override;
        std::string OpenFileName(std::string_view filter) override;
        std::string SaveFileName(std::string_view filter, std::string_view suggested) override;
        std::string FolderName(std::string_view title, std::string_view start) override;
        // On the user-interface thread the real host's; on the worker the wait runs there.
        bool WaitModal(const std::function<bool()>& wait) override;

    private:
        RequestRunner& r_;
        DialogHost& inner_;
    };

    bool OnWorker() const;
    // Runs `work` on the user-interface thread and waits; false (not run) once cancelled.
    bool OnUi(const std::function<void()>& work);
    void PostToUi(std::function<void()> work);

    UiQueue& ui_;
    RunnerLink link_;
    RunnerHost host_;
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    bool busy_ = false;
    int done_ = 0;
    int total_ = 0;
    Callbacks callbacks_;
    std::shared_ptr<Pending> pending_;
    // Requested by Shutdown; the running job's requests are given up on it.
    std::stop_source stop_;
    std::stop_token jobStop_;   // the worker's copy of stop_'s token
    std::thread worker_;
    std::thread::id workerId_;
    // Posted work checks it: a runner that is gone is not reached.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
