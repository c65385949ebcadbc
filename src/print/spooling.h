// Routed printing: a report names a printer number (0 the local printer, 1 to 8 a network
// printer, 9 the screen) and calls ZREPORTS(n) once before its first line and ZREPORTS() once
// after its last. A network printer's output is captured into one job that goes to that
// printer's queue when the capture ends; its network job (output_state.h) says which printer, how
// many copies and whether a banner page comes first, and keeps the last values for the whole run.
//
// States: idle (device screen, printing flag clear), printing (from a successful ZSPOOLON to
// ZSPOOLOFF; the Printing settings slot set) and screen report (ZREPORTS(9) to ZREPORTS(), the screen
// saved). The capture flag is set as soon as a capture starts and cleared only by ZSPOOLOFF, so
// a start aborted in the readiness loop is still ended by the next ZSPOOLOFF.
#pragma once

#include <vector>

#include "values/value.h"

namespace kv::print {

// Starts routed output: true when output is ready to go (9: the screen saved and cleared),
// false when the user aborted at the readiness question.
bool ZREPORTS(int printer);
// Ends routed output: the screen of a screen report put back, else ZSPOOLOFF. True.
bool ZREPORTS();

// Prepares printer n (a network printer: its network job and capture), waits until it is ready or the
// user ignores it, and switches output to it. false when the user aborted ("A").
bool ZSPOOLON(int printer = 0);
// Ends printing: the network job handed to its queue, the local job ended, the echoes and the
// device back to the screen. 0.
int ZSPOOLOFF();

// Sets up the network job: local port, server printer counted from 0 [, flush time-out [, banner
// text]]; three arguments turn the banner off, a fourth that is a text turns it on with that text
// (its first 13 characters) and one that is empty or no text turns it off, keeping the old text.
// Fewer than two arguments change nothing and give false; otherwise true when there is a print
// service.
bool SETSPOOL_(const std::vector<values::Value>& args);
// The capture: 0 (or missing, or not a number) starts it, 1 ends it and hands the captured job
// to its queue. true when that succeeded.
bool SPOOL_(const values::Value& function = {});

}  // namespace kv::print
