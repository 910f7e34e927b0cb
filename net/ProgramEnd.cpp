#include "ProgramEnd.h"

#include <cstdio>
#include <unistd.h>

namespace {
bool requested = false;
std::function<void()> &handler()
{
    static std::function<void()> h;
    return h;
}
} // namespace

void EndProgram()
{
    requested = true;
    if (handler()) {
        handler()();
        return;
    }
    // Files are always closed within the procedure that opened them, so nothing
    // is lost by leaving without unwinding the waits.
    std::fflush(nullptr);
    _exit(0);
}

bool EndRequested() { return requested; }
void SetEndHandler(std::function<void()> h) { handler() = std::move(h); }
void ResetEndRequest() { requested = false; }
