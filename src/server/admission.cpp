#include "server/admission.hpp"

#include <algorithm>

namespace shower::server {

Admission::Admission(int running, int waiting)
    : running_limit_(std::max(running, 1)), waiting_limit_(std::max(waiting, 0)) {}

Admission::Ticket& Admission::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = other.owner_;
    other.owner_ = nullptr;
  }
  return *this;
}

void Admission::Ticket::release() {
  if (owner_ != nullptr) {
    owner_->leave();
    owner_ = nullptr;
  }
}

Admission::Ticket Admission::enter(Clock::time_point deadline, Outcome& outcome) {
  std::unique_lock lock(mutex_);
  auto refuse = [&](Outcome why) {
    ++counts_.refused;
    outcome = why;
    return Ticket();
  };
  if (closing_) return refuse(Outcome::Closing);
  auto admit = [&] {
    ++counts_.running;
    ++counts_.admitted;
    counts_.peak_running = std::max(counts_.peak_running, counts_.running);
    outcome = Outcome::Admitted;
    return Ticket(this);
  };
  // A free place goes to this request only when nobody is waiting before it.
  if (counts_.running < running_limit_ && queue_.empty()) return admit();
  if (counts_.waiting >= waiting_limit_) return refuse(Outcome::QueueFull);

  Waiter waiter;
  auto place = queue_.insert(queue_.end(), &waiter);
  ++counts_.waiting;
  bool in_time = waiter.turn.wait_until(lock, deadline, [&] { return waiter.admitted || closing_; });
  if (waiter.admitted) {
    // leave() counted this request as running when it handed over the place.
    outcome = Outcome::Admitted;
    return Ticket(this);
  }
  queue_.erase(place);
  --counts_.waiting;
  return refuse(in_time ? Outcome::Closing : Outcome::TimedOut);
}

void Admission::leave() {
  std::lock_guard lock(mutex_);
  --counts_.running;
  if (!queue_.empty() && !closing_) {
    // The place passes straight to the first in the queue.
    Waiter* next = queue_.front();
    queue_.pop_front();
    --counts_.waiting;
    next->admitted = true;
    ++counts_.running;
    ++counts_.admitted;
    counts_.peak_running = std::max(counts_.peak_running, counts_.running);
    next->turn.notify_one();
  }
}

void Admission::close() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  for (Waiter* waiter : queue_) waiter->turn.notify_one();
}

Admission::Counts Admission::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

}  // namespace shower::server
