// Work beside the scope yields to it: the scope's 50 ms tick must come on
// time whatever a measuring window computes.
#pragma once

// Lowers the calling thread's scheduling priority (its nice value, by ten),
// so that the window's thread wins whenever both want a core; threads it
// starts afterwards inherit the lower priority.
void RunInBackground();
