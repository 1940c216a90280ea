/*
 * A calendar clock that stands still, for the tests and benchmarks that run
 * nubo at a chosen seed. Preloaded (LD_PRELOAD) into a run with
 * NUBO_FROZEN_CLOCK set to whole seconds since 1970-01-01 00:00:00 UTC, a
 * signed decimal such as 1310720000 or -1, it makes every reading of the
 * calendar clock that reading, with no fraction of a second:
 *
 *   time()                      the reading
 *   gettimeofday()              the reading, 0 microseconds (the time zone,
 *                               when asked for, is the real one)
 *   clock_gettime(), timespec_get(TIME_UTC)
 *     CLOCK_REALTIME, CLOCK_REALTIME_COARSE
 *                               the reading, 0 nanoseconds
 *     CLOCK_TAI                 the reading plus the kernel's current TAI
 *                               offset (see tai_offset below)
 *     every other clock         the real one: CLOCK_MONOTONIC, BOOTTIME and
 *                               the CPU-time clocks keep running, so timeouts
 *                               and sleeps behave as ever; so does
 *                               CLOCK_REALTIME_ALARM, which exists for timers
 *                               that wake the machine and which many machines
 *                               cannot read at all
 *
 * Without NUBO_FROZEN_CLOCK, or when it is not a signed decimal that fits in
 * time_t (empty, "12abc", " 5", "1.5", "0x10", twenty digits), every call
 * passes through to the real clock: the library loaded by mistake changes
 * nothing. A test that needs the frozen reading notices the pass-through at
 * once, because its expected table belongs to one seed.
 *
 * Why our own and not libfaketime: libfaketime reads configuration files,
 * keeps semaphores in /dev/shm (left behind by a killed run, they block the
 * next one that gets the same pid), starts work in a constructor (where
 * clang's statically linked AddressSanitizer, not yet initialised, hangs)
 * and its wrapper turns a death by SIGPIPE into an exit status. This file
 * opens nothing, starts no thread, has no constructor and keeps no state
 * but the addresses of the real functions; it needs only the C library, so
 * it cross-builds with the rest.
 *
 * On a 32-bit glibc the build gives every program a 64-bit time_t
 * (_TIME_BITS=64), whose calls the C library's headers send to the 64-bit
 * entry points __time64, __gettimeofday64, __clock_gettime64 and
 * __timespec_get64: compiled the same way, the definitions below take those
 * names, and the real functions are looked up by them. The 32-bit time()
 * and its kin, which no program of the build calls, pass through unseen.
 *
 * The real functions are found with dlsym(RTLD_NEXT), not raw system calls,
 * so that pass-through keeps the vDSO's speed and the C library's handling
 * of each architecture's time_t. Under clang's AddressSanitizer the
 * executable's interceptors come first and call these functions as their
 * "real" ones; under g++'s, whose runtime is a shared library, these come
 * first and RTLD_NEXT reaches its interceptors: either way each call is
 * seen once.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

#if defined(__TIMESIZE) && __TIMESIZE == 32 && !defined(__USE_TIME_BITS64)
#error "a 32-bit time_t cannot hold readings from 2038 on: build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64"
#endif

/* The C library's names of the functions defined here (see above). */
#if defined(__USE_TIME_BITS64)
#define TIME_NAME "__time64"
#define GETTIMEOFDAY_NAME "__gettimeofday64"
#define CLOCK_GETTIME_NAME "__clock_gettime64"
#define TIMESPEC_GET_NAME "__timespec_get64"
#else
#define TIME_NAME "time"
#define GETTIMEOFDAY_NAME "gettimeofday"
#define CLOCK_GETTIME_NAME "clock_gettime"
#define TIMESPEC_GET_NAME "timespec_get"
#endif

/* Returns 1 and stores the reading when NUBO_FROZEN_CLOCK holds an optional
   sign and 1 or more decimal digits, nothing else, within time_t; else 0.
   Read at every call rather than once, so that there is no start-up code and
   no state to get wrong when a program changes its environment. */
static int frozen_reading(time_t *reading) {
  const char *text = getenv("NUBO_FROZEN_CLOCK");
  if (text == NULL) return 0;
  int negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (*text == '\0') return 0;
  /* Accumulate towards the negative side, which reaches one further. */
  intmax_t value = 0;
  for (; *text != '\0'; ++text) {
    unsigned digit = (unsigned)(*text - '0');
    if (digit > 9) return 0;
    if (value < (INTMAX_MIN + (intmax_t)digit) / 10) return 0;
    value = value * 10 - (intmax_t)digit;
  }
  if (!negative) {
    if (value == INTMAX_MIN) return 0;
    value = -value;
  }
  /* time_t is 64 bits on every target we build for, 32-bit ones included
     (see above); the check keeps a narrower one from wrapping round
     instead of passing through. */
  if ((intmax_t)(time_t)value != value) return 0;
  *reading = (time_t)value;
  return 1;
}

/* The next definition of `name` after this library: the C library's, or a
   sanitizer's interceptor of it. Looked up at first use and kept; dlsym
   gives every thread the same address, so a lost race only repeats it.
   (Turning dlsym's pointer into a function pointer is POSIX, not ISO C.) */
static void *next_definition(_Atomic(void *) *slot, const char *name) {
  void *function = atomic_load_explicit(slot, memory_order_relaxed);
  if (function == NULL) {
    function = dlsym(RTLD_NEXT, name);
    atomic_store_explicit(slot, function, memory_order_relaxed);
  }
  return function;
}

static _Atomic(void *) next_time, next_gettimeofday, next_clock_gettime, next_timespec_get;

static time_t real_time(time_t *out) {
  time_t (*real)(time_t *) = (time_t (*)(time_t *))next_definition(&next_time, TIME_NAME);
  return real(out);
}

static int real_gettimeofday(struct timeval *tv, void *tz) {
  int (*real)(struct timeval *, void *) =
      (int (*)(struct timeval *, void *))next_definition(&next_gettimeofday, GETTIMEOFDAY_NAME);
  return real(tv, tz);
}

static int real_clock_gettime(clockid_t clock, struct timespec *ts) {
  int (*real)(clockid_t, struct timespec *) =
      (int (*)(clockid_t, struct timespec *))next_definition(&next_clock_gettime, CLOCK_GETTIME_NAME);
  return real(clock, ts);
}

static int real_timespec_get(struct timespec *ts, int base) {
  int (*real)(struct timespec *, int) =
      (int (*)(struct timespec *, int))next_definition(&next_timespec_get, TIMESPEC_GET_NAME);
  return real(ts, base);
}

/* CLOCK_TAI runs CLOCK_REALTIME's seconds plus an offset the kernel keeps
   (37 s where an NTP daemon has set it, else 0). It is a calendar clock, so
   it stands still too, the offset still applied: a program comparing the two
   sees what it would see on a real machine. Returns the offset in whole
   seconds, rounded, since the two real readings straddle a tick now and then. */
static time_t tai_offset(void) {
  struct timespec realtime, tai;
  if (real_clock_gettime(CLOCK_REALTIME, &realtime) != 0 ||
      real_clock_gettime(CLOCK_TAI, &tai) != 0)
    return 0;
  long long nanoseconds = (long long)(tai.tv_sec - realtime.tv_sec) * 1000000000LL +
                          (tai.tv_nsec - realtime.tv_nsec);
  return (time_t)((nanoseconds + 500000000LL) / 1000000000LL);
}

/* Returns 1 and stores the frozen reading of `clock`, or 0 when `clock`
   is not a calendar clock or the clock is not frozen. */
static int frozen_clock_reading(clockid_t clock, struct timespec *ts) {
  time_t reading;
  switch (clock) {
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE:
    case CLOCK_TAI:
      break;
    default:
      return 0;
  }
  if (!frozen_reading(&reading)) return 0;
  /* A reading within 37 s of the end of time_t has no TAI: that clock then
     runs as ever rather than wrapping round. */
  if (clock == CLOCK_TAI && __builtin_add_overflow(reading, tai_offset(), &reading)) return 0;
  ts->tv_sec = reading;
  ts->tv_nsec = 0;
  return 1;
}

EXPORT time_t time(time_t *out) {
  time_t reading;
  if (!frozen_reading(&reading)) return real_time(out);
  if (out != NULL) *out = reading;
  return reading;
}

EXPORT int clock_gettime(clockid_t clock, struct timespec *ts) {
  if (frozen_clock_reading(clock, ts)) return 0;
  return real_clock_gettime(clock, ts);
}

EXPORT int gettimeofday(struct timeval *restrict tv, void *restrict tz) {
  time_t reading;
  if (!frozen_reading(&reading)) return real_gettimeofday(tv, tz);
  if (tz != NULL) {
    struct timeval ignored;
    if (real_gettimeofday(&ignored, tz) != 0) return -1;
  }
  tv->tv_sec = reading;
  tv->tv_usec = 0;
  return 0;
}

EXPORT int timespec_get(struct timespec *ts, int base) {
  if (base == TIME_UTC && frozen_clock_reading(CLOCK_REALTIME, ts)) return base;
  return real_timespec_get(ts, base);
}
