// Word from the system that the calendar clock was set, forward or back, for presenters that
// wait on file descriptors: a timer on the calendar clock that the system cancels when the clock
// is set (Linux: a timerfd on CLOCK_REALTIME armed with TFD_TIMER_ABSTIME |
// TFD_TIMER_CANCEL_ON_SET, whose read then fails with ECANCELED). The timer itself is set far
// ahead; only its cancelling is looked at.
#pragma once

namespace pc {

// A descriptor that becomes readable when the calendar clock is set; -1 where the system cannot
// tell, and a set clock is then seen at the next calendar second.
int open_clock_watch();

// Takes what made the descriptor readable and arms it again; true when it was a set clock.
bool clock_was_set(int fd);

}  // namespace pc
