#include "measure/background_priority.h"

#include <sys/resource.h>

#include <cerrno>

void RunInBackground() {
    // On Linux the nice value belongs to each thread, and PRIO_PROCESS with
    // 0 names the calling one.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) setpriority(PRIO_PROCESS, 0, nice + 10);
}
