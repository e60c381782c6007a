// The wait callback of every mount and unmount a wipe waits for: one step
// of the program's event loop, so that its windows keep updating meanwhile.
#pragma once

// The program installs its event-loop step (none: the wait only sleeps).
void SetWipeEventStep(void (*step)());
// One event-loop step, then a tick's sleep so that a wait never spins.
void WipeWaitCallback();
