// The terminal handed back without ncurses, for when the orderly way cannot run: from a
// crash signal's handler, or from a watchdog thread when a stop signal finds the program
// stuck on a terminal that takes no output (a write to it blocks, and ncurses retries it
// for ever), or from exit() called by a library behind the program's back. Everything it
// needs is prepared while that is still safe.
#pragma once

#include <string_view>
#include <termios.h>

namespace host::terminal {

// Call once ncurses has set the terminal up: records the shell's mode and the terminal's
// reset sequence, installs the crash handlers and starts the stop watchdog.
void arm_emergency_hand_back(const termios& shell_mode);
// More for the emergency hand-back to send the terminal, such as the code that gives back
// a title the program took over.
void add_to_emergency_reset(std::string_view bytes);
// What was added last has been sent the orderly way: the emergency one must not send it
// again (a title popped twice would pop the shell's own).
void drop_from_emergency_reset(std::string_view bytes);
// The orderly hand-back (ncurses, on the main thread) starts, or goes on: false when the terminal
// was handed back already, the emergency way (this waits until that one has finished).
// The emergency way still takes over from an orderly one that is stuck.
bool begin_orderly_hand_back();
// The orderly hand-back is complete: the emergency one has nothing left to do. When the
// emergency way took over meanwhile, returns once it has finished.
void disarm_emergency_hand_back();
// A stop signal ends the run: the terminal is handed back the emergency way, the one way a
// stop takes whichever thread gets there first; returns once it is handed back, by this
// thread or another, so that the caller may end the process.
void hand_back_for_stop();
// When a stop signal is ending the run, starts output held back by Ctrl-S again, so that
// what the hand-back writes reaches the terminal.
void restart_held_output_on_stop();

}  // namespace host::terminal
