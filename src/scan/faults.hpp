// For the tests of the scan: failures of the resources a scan takes before it
// starts, made to happen at a chosen place, so that the tests can see that
// they reach the caller as exceptions with every thread already started
// stopped and joined.
#pragma once

namespace shower::detail {

struct ScanFaults {
  // The thread (counted from 0) whose start fails with std::system_error, as
  // when the system has no more threads to give; -1: none.
  int thread = -1;
  // The workspace (counted from 0) whose allocation fails with
  // std::bad_alloc; -1: none.
  int workspace = -1;
};

// The faults of the scans started by the calling thread (every resource of a
// scan is taken by the thread that calls it). Set, then reset to {} after.
ScanFaults& scan_faults();

}  // namespace shower::detail
