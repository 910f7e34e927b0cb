// Ending the program at once, also from inside a wait: every window goes, no
// further event handler runs and nothing more is sent. Tests replace the ending
// with a handler of their own; waits in progress then return at once.
#pragma once

#include <functional>

void EndProgram();
bool EndRequested();

// Test hook: called in place of ending the process. Pass nullptr to restore.
void SetEndHandler(std::function<void()> handler);
// Test hook: forget an earlier request.
void ResetEndRequest();
