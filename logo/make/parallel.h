#pragma once
// Work shared among threads: jobs 0 to jobs - 1, each thread taking the next
// one not yet taken, so that a thread the machine holds up leaves its jobs
// to the others. The calling thread is one of the `threads`.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kavrin {

// The processors this process may run on (taskset, cgroups' cpusets), at
// least 1: std::thread::hardware_concurrency counts the whole machine.
inline int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

template <typename Fn>
void ParallelFor(int jobs, int threads, const Fn& fn) {
  const int n = std::max(1, std::min(threads, jobs));
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < jobs;) fn(i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < n; ++t) pool.emplace_back(work);
  work();
  for (std::thread& th : pool) th.join();
}

}  // namespace kavrin
