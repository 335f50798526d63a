// What the machine does while the program waits: a window pumps host events and presents
// frames; the script driver reads its next lines. Both run on the main thread with the machine's
// interrupt lock released.
#pragma once

#include "pc/window_title.h"

namespace pc {

class Machine;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // The program waits for a key and the queue is empty. Returns once a key is queued, the
  // machine was asked to close (Machine::RequestClose) or, for a front-end that wakes for it,
  // MIDI input waits in Machine::midiIn. May throw ProgramEnd.
  virtual void WaitForKey(Machine& machine) = 0;
  // The program waits for the end of the next vertical retrace (70 Hz).
  virtual void WaitFrame(Machine& machine) = 0;
  // A child program runs in the terminal the program was started from, and has ended.
  virtual void ChildStarting(Machine&) {}
  virtual void ChildEnded(Machine&) {}
  // Called again and again while the child runs, each call waiting a little for host events (a
  // window keeps answering the desktop and redraws when uncovered). False: nothing to do, and
  // the machine simply waits for the child.
  virtual bool ChildRunning(Machine&) { return false; }
  // What the title says changed (the program's state, handed over as the main flow starts to
  // wait for a key, under the interrupt lock): a window shows it from its next wait on.
  virtual void TitleChanged(Machine&, const TitleState&) {}
};

}  // namespace pc
