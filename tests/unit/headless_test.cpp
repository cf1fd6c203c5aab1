#include "headless_presenter.h"

#include <gtest/gtest.h>

#include <csignal>

#include "program.h"
#include "system.h"
#include "termination.h"

namespace {

// With nowhere to show, the program's initgraph fails and it ends as the graphics library says.
TEST(HeadlessPresenterDeathTest, TheProgramEndsWithTheGraphicsError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pc::use_presenter(pc::headless_presenter());
        run_program();
      },
      testing::ExitedWithCode(255), "Graphics not initialized");
}

// A termination signal reaches the platform through the wait's report: a long delay ends at
// once with 128 + the signal.
TEST(HeadlessPresenterDeathTest, ASignalDuringAWaitEndsTheProgramWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pc::install_termination_handlers();
        pc::use_presenter(pc::headless_presenter());
        std::raise(SIGTERM);
        pc::sleep(60);
        std::exit(0);
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
}

// The wait keeps to its deadline and reports nothing when nothing happened; installed, the
// presenter has the system's steady clock it leaves to the contract.
TEST(HeadlessPresenter, AWaitEndsAtItsDeadline) {
  pc::use_presenter(pc::headless_presenter());
  const pc::presenter& p = pc::current_presenter();
  const int64_t deadline = p.steady_ms() + 30;
  pc::wait_report report;
  while (p.steady_ms() < deadline) report = p.wait_events(deadline);
  EXPECT_GE(p.steady_ms(), deadline);
  EXPECT_FALSE(report.keys);
  EXPECT_FALSE(report.clock_set);
  EXPECT_EQ(report.end, pc::end_request::none);
  EXPECT_FALSE(p.can_open_graphics());
}

}  // namespace
