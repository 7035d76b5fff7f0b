#include "frontend/engine_client/background_process.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "frontend/util/dispatcher.h"

namespace {

// How long finishNow lets a stopped child clean up before it is killed.
constexpr auto STOP_GRACE = std::chrono::seconds(10);

struct Event {
  enum class Kind { Output, Message, Finished };
  Kind kind = Kind::Output;
  std::string text;   // the output piece, the message, or the start error
  std::string title;  // of the message
  MsgBoxIcon icon = MsgBoxIcon::None;
  int32_t exitCode = 0;

  static Event output(const std::string& piece) { return {Kind::Output, piece, {}, MsgBoxIcon::None, 0}; }
  static Event message(const std::string& text, const std::string& title, MsgBoxIcon icon) {
    return {Kind::Message, text, title, icon, 0};
  }
  static Event finished(int32_t exitCode, const std::string& startError) {
    return {Kind::Finished, startError, {}, MsgBoxIcon::None, exitCode};
  }
};

}  // namespace

// What the worker and the owner share. The tasks posted to the owner hold
// it weakly, so a task that arrives after the owner has gone does nothing.
struct BackgroundProcess::Shared {
  std::unique_ptr<ProcessRunner> runner = std::make_unique<ProcessRunner>();
  std::mutex mutex;
  std::condition_variable workerEnded;
  std::deque<Event> events;
  bool workerDone = true;
  // A stop asked for before the child has started ends it once it has.
  std::atomic<bool> stopAsked{false};
  // The owner's thread is handling an event; one whose handler opened a
  // modal box (an event loop of its own) must not see the next one first.
  bool delivering = false;
};

BackgroundProcess::BackgroundProcess(Dispatcher& dispatcher)
    : dispatcher_(dispatcher), shared_(std::make_shared<Shared>()) {}

BackgroundProcess::~BackgroundProcess() {
  stop();
  joinWorker();
}

pid_t BackgroundProcess::processId() const { return shared_->runner->processId; }

void BackgroundProcess::stop() {
  if (!running_) return;
  shared_->stopAsked = true;
  shared_->runner->terminateChild();
}

void BackgroundProcess::joinWorker() {
  if (worker_.joinable()) worker_.join();
}

bool BackgroundProcess::start(const std::vector<std::string>& argv) {
  if (running_) return false;
  joinWorker();  // its end has been handled: it is about to return
  running_ = true;
  lastStartError_.clear();
  shared_->workerDone = false;
  shared_->stopAsked = false;
  shared_->runner = std::make_unique<ProcessRunner>();
  ProcessRunner& runner = *shared_->runner;
  runner.priority = priority;
  runner.launchDirectory = launchDirectory;
  runner.stopWhen = [stopAsked = &shared_->stopAsked] { return stopAsked->load(); };

  // The worker only queues; the owner's thread handles the queue.
  Dispatcher& dispatcher = dispatcher_;
  std::weak_ptr<Shared> weak = shared_;
  auto queue = [this, &dispatcher, weak](Event event) {
    std::shared_ptr<Shared> shared = weak.lock();
    if (!shared) return;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->events.push_back(std::move(event));
    }
    dispatcher.post([this, weak] {
      if (!weak.expired()) deliverPending();
    });
  };
  runner.addListener([queue](const std::string& piece) { queue(Event::output(piece)); });
  runner.startErrorBox = [queue](const std::string& text, const std::string& title, MsgBoxIcon icon) {
    queue(Event::message(text, title, icon));
  };
  worker_ = std::thread([queue, argv, shared = shared_] {
    // This thread lives until the child is reaped: the child's
    // parent-death signal follows the thread that started it.
    const int32_t rc = shared->runner->execute(argv);
    queue(Event::finished(rc, shared->runner->lastStartError));
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->workerDone = true;
    }
    shared->workerEnded.notify_all();
  });
  return true;
}

void BackgroundProcess::deliverPending() {
  // A handler may start the next run or destroy this object: the shared
  // part stays alive for the loop, and each event is taken out first.
  std::shared_ptr<Shared> shared = shared_;
  if (shared->delivering) return;  // the handler running below goes on with the queue
  shared->delivering = true;
  struct Done {
    Shared& s;
    ~Done() { s.delivering = false; }
  } done{*shared};
  for (;;) {
    Event event;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->events.empty()) return;
      event = std::move(shared->events.front());
      shared->events.pop_front();
    }
    switch (event.kind) {
      case Event::Kind::Output:
        if (auto handler = onOutput) handler(event.text);
        break;
      case Event::Kind::Message:
        showMessageBox(event.text, event.title, event.icon);
        break;
      case Event::Kind::Finished: {
        running_ = false;
        lastStartError_ = event.text;
        if (auto handler = onFinished) handler(event.exitCode);
        break;
      }
    }
    if (shared.use_count() == 1) return;  // this object was destroyed by the handler
  }
}

void BackgroundProcess::finishNow() {
  if (!running_) return;
  stop();
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (!shared_->workerEnded.wait_for(lock, STOP_GRACE, [this] { return shared_->workerDone; })) {
      lock.unlock();
      shared_->runner->signalChild(SIGKILL);
    }
  }
  joinWorker();
  deliverPending();
}
