// Pre-included into every C++ file of the ThreadSanitizer build.
//
// gcc 12's ThreadSanitizer intercepts pthread_mutex_timedlock and pthread_rwlock_timed*lock
// but not their clock variants, which libstdc++ uses for timed_mutex::try_lock_for and
// shared_timed_mutex when the C library has them. A lock taken through a call the sanitizer
// does not see looks to it like no lock at all, so every access under it is reported as a
// race. Without these two macros libstdc++ falls back to the timed calls, which it sees.
#pragma once
#include <bits/c++config.h>
#undef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
#undef _GLIBCXX_USE_PTHREAD_RWLOCK_CLOCKLOCK
