// The admission of computations: a bounded number run, a bounded number
// wait in order of arrival, the rest are refused; a wait ends at its
// deadline or when the server closes.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "server/admission.hpp"

using shower::server::Admission;
using namespace std::chrono_literals;

namespace {

Admission::Clock::time_point in(std::chrono::milliseconds ms) { return Admission::Clock::now() + ms; }

TEST(Admission, RunsAtMostItsPlacesQueuesInOrderAndRefusesTheRest) {
  Admission gate(1, 2);
  Admission::Outcome outcome{};
  Admission::Ticket first = gate.enter(in(1000ms), outcome);
  ASSERT_TRUE(first);
  EXPECT_EQ(outcome, Admission::Outcome::Admitted);

  // Two wait; they get the place in the order they came.
  std::vector<int> order;
  std::mutex mutex;
  auto wait_for_place = [&](int who) {
    Admission::Outcome o{};
    Admission::Ticket t = gate.enter(in(10000ms), o);
    EXPECT_EQ(o, Admission::Outcome::Admitted);
    std::lock_guard lock(mutex);
    order.push_back(who);
  };
  std::thread second(wait_for_place, 2);
  while (gate.counts().waiting < 1) std::this_thread::yield();
  std::thread third(wait_for_place, 3);
  while (gate.counts().waiting < 2) std::this_thread::yield();

  // A fourth finds the queue full at once.
  const auto t0 = Admission::Clock::now();
  EXPECT_FALSE(gate.enter(in(10000ms), outcome));
  EXPECT_EQ(outcome, Admission::Outcome::QueueFull);
  EXPECT_LT(Admission::Clock::now() - t0, 1000ms);

  first.release();
  second.join();
  third.join();
  EXPECT_EQ(order, (std::vector<int>{2, 3}));
  const Admission::Counts c = gate.counts();
  EXPECT_EQ(c.peak_running, 1);
  EXPECT_EQ(c.running, 0);
  EXPECT_EQ(c.admitted, 3u);
  EXPECT_EQ(c.refused, 1u);
}

TEST(Admission, AWaitEndsAtItsDeadlineAndWhenTheGateCloses) {
  Admission gate(1, 4);
  Admission::Outcome outcome{};
  Admission::Ticket held = gate.enter(in(1000ms), outcome);
  ASSERT_TRUE(held);

  const auto t0 = Admission::Clock::now();
  EXPECT_FALSE(gate.enter(in(50ms), outcome));
  EXPECT_EQ(outcome, Admission::Outcome::TimedOut);
  EXPECT_GE(Admission::Clock::now() - t0, 50ms);
  EXPECT_EQ(gate.counts().waiting, 0);

  Admission::Outcome waiting_outcome{};
  std::thread waiting([&] { EXPECT_FALSE(gate.enter(in(60000ms), waiting_outcome)); });
  while (gate.counts().waiting < 1) std::this_thread::yield();
  gate.close();
  waiting.join();
  EXPECT_EQ(waiting_outcome, Admission::Outcome::Closing);
  EXPECT_FALSE(gate.enter(in(1000ms), outcome));
  EXPECT_EQ(outcome, Admission::Outcome::Closing);

  // The place held is given back all the same.
  held.release();
  EXPECT_EQ(gate.counts().running, 0);
}

}  // namespace
