#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <future>
#include <thread>
#include <vector>

namespace mosaro {

// Does `work(run, from, to)` over the items [0, count) split into runs of at least `least` items, at most
// one run per core and never more than `most`, side by side: the first run on this thread, the others on
// threads of their own. Returns the number of runs once all have ended; the first run's failure, or else
// the first other one's, is thrown after that. For work on items that share nothing mutable.
template <class Work>
std::size_t inRuns(std::size_t count, std::size_t least, unsigned most, Work work) {
  const std::size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u));
  const std::size_t runs = std::clamp<std::size_t>(count / std::max<std::size_t>(least, 1), 1, cores);
  const auto run = [&](std::size_t i) { work(i, count * i / runs, count * (i + 1) / runs); };
  std::vector<std::future<void>> others;
  others.reserve(runs - 1);
  std::exception_ptr failed;
  try {
    for (std::size_t i = 1; i < runs; ++i) others.push_back(std::async(std::launch::async, run, i));
    run(0);
  } catch (...) {
    failed = std::current_exception();
  }
  for (std::future<void>& other : others) {
    try {
      other.get();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
  return runs;
}

}  // namespace mosaro
