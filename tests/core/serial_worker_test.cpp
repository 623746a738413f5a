// Jobs run by a thread of their own: in the order posted, given back when
// asked, and the first failure raised to the poster, with nothing run after it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/serial_worker.h"

namespace kvf {
namespace {

TEST(SerialWorker, RunsInOrderAndGivesDoneJobsBack) {
  std::vector<int> ran;  // written by the worker only, read after Finish
  TSerialWorker<std::vector<int>> worker([&](std::vector<int>& job) { ran.push_back(job.front()); }, 2, true);
  int takenBack = 0;
  for (int i = 0; i < 50; ++i) {
    worker.Post({i});
    if (worker.TakeDone()) ++takenBack;
  }
  worker.Finish();
  while (worker.TakeDone()) ++takenBack;
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], i);
  EXPECT_EQ(takenBack, 50);
}

TEST(SerialWorker, TheFirstFailureIsRaisedAndNothingRunsAfterIt) {
  std::atomic<int> ran{0};
  auto failing = [&](int& job) {
    if (job == 3) throw EKvfError("Ошибка записи файла 3.png");
    ++ran;
  };
  std::string first, again;
  {
    TSerialWorker<int> worker(failing, 4);
    try {
      for (int i = 0; i < 100; ++i) worker.Post(i);
      worker.Finish();
    } catch (const EKvfError& e) {
      first = e.what();
    }
    try {
      worker.Finish();
    } catch (const EKvfError& e) {
      again = e.what();
    }
  }
  EXPECT_EQ(first, "Ошибка записи файла 3.png");
  EXPECT_EQ(again, first);  // still said: the work is not done
  EXPECT_EQ(ran.load(), 3);  // 0, 1, 2; those waiting behind 3 were dropped
}

}  // namespace
}  // namespace kvf
