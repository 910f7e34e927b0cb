// Waits that serve window and socket events while they wait.
//
// A wait sleeps on the event loop until the next event arrives, tests its
// condition after every batch of events, and so uses no processor time while
// nothing happens. Waits nest: an event handler may wait in turn.
#pragma once

#include <functional>

// Serves the pending events once, without sleeping.
void DoEvents();

// Serves events until `done` is true, the time limit passes (a negative limit
// means none) or the program is ending. Returns the final value of `done`.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs);
