#include "cli/progress.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>

namespace shower::cli {

namespace {

constexpr int BAR_WIDTH = 30;
// The line is redrawn at most ten times a second.
constexpr std::chrono::milliseconds REDRAW(100);

std::string duration(double seconds) {
  const long s = std::lround(seconds);
  if (s >= 3600) return fmt::format("{}:{:02d}:{:02d}", s / 3600, (s / 60) % 60, s % 60);
  return fmt::format("{}:{:02d}", s / 60, s % 60);
}

}  // namespace

Progress::Progress(bool enabled, long total)
    : enabled_(enabled), total_(total), start_(std::chrono::steady_clock::now()), last_(start_) {}

Progress::~Progress() { finish(); }

std::string Progress::line(long done, long total, double seconds) {
  const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
  std::string s;
  if (total > 0) {
    const double part = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int filled = static_cast<int>(part * BAR_WIDTH);
    s = fmt::format("[{}{}] {}/{} objects  {:.0f}/s", std::string(static_cast<size_t>(filled), '#'),
                    std::string(static_cast<size_t>(BAR_WIDTH - filled), '.'), done, total, rate);
    if (rate > 0.0 && done < total) {
      s += "  " + duration(static_cast<double>(total - done) / rate) + " left";
    }
  } else {
    s = fmt::format("{} objects  {:.0f}/s", done, rate);
  }
  return s;
}

void Progress::draw(long done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::cerr << "\r\033[K" << line(done, total_, seconds) << std::flush;
  shown_ = true;
}

void Progress::clear() {
  if (shown_) std::cerr << "\r\033[K" << std::flush;
  shown_ = false;
}

void Progress::update(long done) {
  done_ = done;
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < REDRAW && shown_) return;
  last_ = now;
  draw(done);
}

void Progress::message(const std::string& text) {
  const bool wasShown = shown_;
  clear();
  std::cerr << text << "\n";
  if (wasShown) draw(done_);
  std::cerr.flush();
}

void Progress::finish() { clear(); }

}  // namespace shower::cli
