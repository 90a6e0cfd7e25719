// Saves two configurations in turn, forever, until it is killed. Tells its parent on standard error
// when it starts saving.
#include <cstdio>
#include <memory>

#include "CrashFixture.h"
#include "loop/ManualLoop.h"
#include "store/ConfigStore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_crash_child <folder>\n");
    return 2;
  }
  mosaro::ManualLoop loop;
  mosaro::ConfigStore store(mosaro::DataFolder(argv[1]), loop, std::make_unique<mosaro::WorkerThread>(),
                            std::make_unique<mosaro::WorkerThread>());
  const mosaro::MosaroConfig configs[] = {mosaro::testing::crashConfig(0), mosaro::testing::crashConfig(1)};
  const mosaro::json::Json drafts[] = {mosaro::testing::crashDrafts(0), mosaro::testing::crashDrafts(1)};
  std::fprintf(stderr, "saving\n");
  for (unsigned i = 0;; ++i) {
    const auto saved = store.save(configs[i % 2], drafts[i % 2]);
    saved.wait();
    if (saved.failed()) {
      std::fprintf(stderr, "failed: %s\n", saved.errorMessage().c_str());
      return 1;
    }
  }
}
