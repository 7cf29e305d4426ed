// Frame positions wrap around: a mod m in 0 ... m - 1, also for negative a.
#pragma once

inline int Mod(int a, int m) { return ((a % m) + m) % m; }
