// A seam for tests of thread owners: a hook that startThread asks before it creates a thread and
// before it sets the new thread's priority, so that a test can make either step fail the way the
// system can, on every platform. Programs other than tests never set it.
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

// The step of startThread about to happen.
enum class tThreadStartStep { create, setPriority };

// Answers true to make the step fail. A refused creation makes no thread; a refused priority
// leaves the new thread running.
using tThreadStartHook = bool (*)(tThreadStartStep step, void* context) noexcept;

// Sets the hook (null removes it). Set while no thread is being started.
void setThreadStartHook(tThreadStartHook hook, void* context) noexcept;

// For startThread: whether the hook refuses the step; false when there is none.
bool threadStartStepRefused(tThreadStartStep step) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
