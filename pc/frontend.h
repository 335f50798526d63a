// What the machine does while the program waits: a window pumps host events and presents
// frames; the script driver reads its next lines. Both run on the main thread with the machine's
// interrupt lock released.
#pragma once

namespace pc {

class Machine;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // The program waits for a key and the queue is empty. Returns once a key is queued or the
  // machine was asked to close (Machine::RequestClose). May throw ProgramEnd.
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
};

}  // namespace pc
