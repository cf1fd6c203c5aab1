// The scripted world: the presenter every test runs the program in.
//
// A virtual calendar clock starts where the script says, moves on by each delay and sleep, by a
// small step at each poll that does not wait, and can be set forward or back at scripted moments.
// Keys are scheduled at virtual times and wait in the queue from their time on; a read with
// nothing waiting moves the clock on to the next scheduled key. The speaker, the bell, every
// picture a real presenter would show, the countdown's states told and the exit code are
// recorded. Its waits keep the presenters' contract: a scripted clock move ends a wait as the
// system's word of a set clock ends a real one, and a wait for a steady deadline lasts by the
// virtual time alone. A program runs until it calls exit (the presenter's finish unwinds it to
// run()), until a read waits for a key that the script will never send, or until the virtual clock
// passes the script's end: the outcome says which.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run_state.h"

namespace scripted {

struct tone {
  uint16_t hz;
  int64_t start_ms;   // virtual milliseconds since the script began
  int64_t length_ms;  // -1 while still sounding
};

// A state of the countdown as the platform told it to the presenter.
struct run_report {
  int64_t at_ms;  // virtual milliseconds since the script began
  pc::run_state run;
};

enum class ending { exit, script_exhausted, time_limit };

struct outcome {
  ending how;
  int exit_code;  // when how == ending::exit
};

// Resets the machine, installs the scripted presenter and starts a new script with the calendar
// clock ms_into_second milliseconds into the second calendar_seconds.
void begin(int64_t calendar_seconds, int64_t ms_into_second = 0);

// Script events, at virtual milliseconds since begin().
void key_at(int64_t at_ms, uint8_t code);
void text_at(int64_t at_ms, const std::string& text);  // one code per character
void extended_key_at(int64_t at_ms, uint8_t scan_code);
void clock_move_at(int64_t at_ms, int64_t by_ms);  // the calendar clock jumps by by_ms
void end_at(int64_t at_ms);  // default: 10 virtual minutes after the last scheduled event

// How far the clock moves at a poll that does not wait (default 1 ms).
void set_poll_step_us(int64_t step_us);

// Called at every moment a real presenter would show a changed picture.
void on_present(std::function<void()> observer);

// Runs the program until it ends. Exceptions other than the world's own pass through.
outcome run(const std::function<void()>& program);

int64_t elapsed_ms();   // virtual milliseconds since begin()
int64_t calendar_ms();  // the calendar clock now
const std::vector<tone>& tones();
int bell_count();
const std::vector<run_report>& runs();
int present_count();

std::string describe(const outcome& o);

}  // namespace scripted
