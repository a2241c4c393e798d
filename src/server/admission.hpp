// Admission of computations to the server: at most a given number run at
// once, a bounded number more wait for their turn in order of arrival, and
// any request beyond is refused at once (the server answers 503), so that a
// burst of requests neither piles up threads nor grows memory without bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

namespace shower::server {

class Admission {
 public:
  using Clock = std::chrono::steady_clock;

  // running: computations at once (at least 1); waiting: requests that may
  // queue behind them (0: none).
  Admission(int running, int waiting);
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;

  enum class Outcome {
    Admitted,
    QueueFull,  // running and waiting places all taken
    TimedOut,   // the deadline passed while waiting
    Closing,    // the server is shutting down
  };

  // A place among the running computations, given back when destroyed.
  class Ticket {
   public:
    Ticket() = default;
    explicit Ticket(Admission* owner) : owner_(owner) {}
    Ticket(Ticket&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Ticket& operator=(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { release(); }
    explicit operator bool() const { return owner_ != nullptr; }
    void release();

   private:
    Admission* owner_ = nullptr;
  };

  // Waits for a place until the deadline. outcome tells why the ticket is
  // empty when it is.
  Ticket enter(Clock::time_point deadline, Outcome& outcome);

  // Refuses every request from now on and wakes those waiting.
  void close();

  struct Counts {
    int running = 0;
    int waiting = 0;
    int peak_running = 0;  // the most computations that ever ran at once
    std::uint64_t admitted = 0;
    std::uint64_t refused = 0;  // queue full, timed out or closing
  };
  Counts counts() const;

 private:
  void leave();

  const int running_limit_;
  const int waiting_limit_;
  // A request waiting for its turn; the queue is served from its front, so
  // that requests run in the order they came.
  struct Waiter {
    std::condition_variable turn;
    bool admitted = false;
  };
  mutable std::mutex mutex_;
  std::list<Waiter*> queue_;
  bool closing_ = false;
  Counts counts_;
};

}  // namespace shower::server
