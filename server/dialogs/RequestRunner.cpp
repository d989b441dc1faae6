#include "server/dialogs/RequestRunner.h"

#include <algorithm>
#include <condition_variable>

namespace {

// The stop of the job running on this thread: set on a runner's worker for the job's length.
thread_local const std::stop_token* currentJobStop = nullptr;

} // namespace

void JobSleeper::Sleep(std::chrono::milliseconds d)
{
    if (!currentJobStop) return std::this_thread::sleep_for(d);
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, *currentJobStop, d, [] { return false; });
}

// One host call the worker waits for. Shared with the posted work, which may outlive the
// runner when it never ran before the runner's end.
struct RequestRunner::Pending {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;

    void Abandon()
    {
        {
            std::lock_guard lock(mutex);
            abandoned = true;
        }
        cv.notify_all();
    }
};

RequestRunner::RequestRunner(UiQueue& ui, RequestLink& link, DialogHost& host)
    : ui_(ui), link_(*this, link), host_(*this, host)
{
}

RequestRunner::~RequestRunner()
{
    Shutdown();
}

bool RequestRunner::Start(std::function<void()> job, int total, Callbacks callbacks)
{
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    if (worker_.joinable()) worker_.join();   // the last job has ended
    busy_ = true;
    cancelled_ = false;
    done_ = 0;
    total_ = total;
    stop_ = std::stop_source();
    jobStop_ = stop_.get_token();
    callbacks_ = std::move(callbacks);
    worker_ = std::thread([this, job = std::move(job)] {
        { std::lock_guard l(mutex_); }   // workerId_ is set
        currentJobStop = &jobStop_;
        job();
        currentJobStop = nullptr;
        link_.SendCancelSteps();
        {
            std::lock_guard l(mutex_);
            busy_ = false;
        }
        PostToUi([this] {
            if (callbacks_.finished) callbacks_.finished();
        });
    });
    workerId_ = worker_.get_id();
    return true;
}

bool RequestRunner::Busy() const
{
    std::lock_guard lock(mutex_);
    return busy_;
}

void RequestRunner::Cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

bool RequestRunner::Cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void RequestRunner::Shutdown()
{
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        pending = pending_;
        *alive_ = false;
        stop_.request_stop();
    }
    if (pending) pending->Abandon();
    if (worker_.joinable()) worker_.join();
}

bool RequestRunner::OnWorker() const
{
    return std::this_thread::get_id() == workerId_;
}

void RequestRunner::PostToUi(std::function<void()> work)
{
    std::shared_ptr<bool> alive;
    {
        std::lock_guard lock(mutex_);
        alive = alive_;
    }
    ui_.Post([alive, work = std::move(work)] {
        if (*alive) work();   // read on the user-interface thread, where Shutdown sets it
    });
}

bool RequestRunner::OnUi(const std::function<void()>& work)
{
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return false;
        pending_ = pending;
    }
    ui_.Post([pending, &work] {
        {
            std::lock_guard lock(pending->mutex);
            // Abandoned: the worker no longer waits, and `work` and the runner may be gone.
            if (pending->abandoned) return;
        }
        work();
        {
            std::lock_guard lock(pending->mutex);
            pending->done = true;
        }
        pending->cv.notify_all();
    });
    bool ran;
    {
        std::unique_lock lock(pending->mutex);
        pending->cv.wait(lock, [&] { return pending->done || pending->abandoned; });
        ran = pending->done;
    }
    std::lock_guard lock(mutex_);
    pending_.reset();
    return ran;
}

int RequestRunner::RunnerLink::Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                                        std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply)
{
    if (r_.OnWorker() && r_.Cancelled()) {
        reply[0] = 0;
        return 0;
    }
    if (!r_.OnWorker()) return inner_.Transact(len, request, reply);
    const int result = inner_.TransactUntilStopped(len, request, reply, r_.jobStop_);
    int done, total;
    {
        std::lock_guard lock(r_.mutex_);
        done = ++r_.done_;
        total = r_.total_;
    }
    r_.PostToUi([&r = r_, done, total] {
        if (r.callbacks_.progress) r.callbacks_.progress(done, total);
    });
    return result;
}

void RequestRunner::RunnerHost::ShowMessage(int stringId, std::vector<std::string> args, MessageIcon icon)
{
    if (!r_.OnWorker()) return inner_.ShowMessage(stringId, std::move(args), icon);
    r_.OnUi([&] { inner_.ShowMessage(stringId, std::move(args), icon); });
}

void RequestRunner::RunnerHost::Beep()
{
    if (!r_.OnWorker()) return inner_.Beep();
    r_.OnUi([&] { inner_.Beep(); });
}

bool RequestRunner::RunnerHost::RunDialog(DialogLogic& logic)
{
    if (!r_.OnWorker()) return inner_.RunDialog(logic);
    bool ok = false;
    r_.OnUi([&] { ok = inner_.RunDialog(logic); });
    return ok;
}

std::string RequestRunner::RunnerHost::OpenFileName(std::string_view filter)
{
    if (!r_.OnWorker()) return inner_.OpenFileName(filter);
    std::string name;
    r_.OnUi([&] { name = inner_.OpenFileName(filter); });
    return name;
}

std::string RequestRunner::RunnerHost::SaveFileName(std::string_view filter, std::string_view suggested)
{
    if (!r_.OnWorker()) return inner_.SaveFileName(filter, suggested);
    std::string name;
    r_.OnUi([&] { name = inner_.SaveFileName(filter, suggested); });
    return name;
}

std::string RequestRunner::RunnerHost::FolderName(std::string_view title, std::string_view start)
{
    if (!r_.OnWorker()) return inner_.FolderName(title, start);
    std::string name;
    r_.OnUi([&] { name = inner_.FolderName(title, start); });
    return name;
}

bool RequestRunner::RunnerHost::WaitModal(const std::function<bool()>& wait)
{
    if (!r_.OnWorker()) return inner_.WaitModal(wait);
    return wait();
}

void RequestRunner::RunnerLink::KeepForCancel(int key, std::span<const std::uint8_t> request, std::size_t len)
{
    if (!r_.OnWorker()) return;
    Kept k{key, {{}, len}};
    std::copy_n(request.begin(), std::min(request.size(), k.step.request.size()), k.step.request.begin());
    std::lock_guard lock(r_.mutex_);
    const auto it = std::find_if(kept_.begin(), kept_.end(), [key](const Kept& e) { return e.key == key; });
    if (it != kept_.end())
        *it = k;
    else
        kept_.push_back(k);
}

void RequestRunner::RunnerLink::DropForCancel(int key)
{
    std::lock_guard lock(r_.mutex_);
    std::erase_if(kept_, [key](const Kept& e) { return e.key == key; });
}

void RequestRunner::RunnerLink::SendCancelSteps()
{
    std::vector<Kept> steps;
    {
        std::lock_guard lock(r_.mutex_);
        steps.swap(kept_);
        if (!r_.cancelled_) return;   // a job that ended by itself did its own
    }
    // A cancel with the dialog still open sends them here; once the dialog goes (or while they
    // are sent), the rest go on after it, so that its close never waits for them.
    std::size_t sent = 0;
    for (; sent < steps.size() && !r_.jobStop_.stop_requested(); ++sent) {
        std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
        if (inner_.TransactUntilStopped(steps[sent].step.len, steps[sent].step.request, reply, r_.jobStop_) == 0 &&
            r_.jobStop_.stop_requested())
            break;   // given up: it goes again after the close
    }
    if (sent == steps.size()) return;
    std::vector<KeptRequest> rest;
    for (std::size_t i = sent; i < steps.size(); ++i) rest.push_back(steps[i].step);
    inner_.SendAfterClose(std::move(rest));
}
