// How many threads a run may use.
#pragma once

// The cores this process may run on: all of the machine's, unless a launcher
// or taskset bound it to some (mpirun binds each process to one core when it
// starts two or fewer, srun to its --cpus-per-task).
int UsableCores();
