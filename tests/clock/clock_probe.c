/*
 * Checks the frozen clock from inside a process it is preloaded into.
 *
 *   clock_probe LIBRARY frozen SECONDS   every calendar reading is SECONDS
 *   clock_probe LIBRARY real             every calendar reading is the real one
 *
 * The oracle is the kernel: raw clock_gettime system calls bypass both the C
 * library and any preloaded definition. In both modes the probe first checks
 * that LIBRARY really is where time(), gettimeofday(), clock_gettime() and
 * timespec_get() resolve, so that a pass-through cannot be mistaken for a
 * library that was never loaded, and that CLOCK_MONOTONIC and CLOCK_BOOTTIME
 * still advance across a sleep. Prints one line per failed check and exits 1
 * if there was any, else 0.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <inttypes.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* The names under which the C library's headers call the calendar
   functions: the 64-bit entry points where a 32-bit glibc is built with a
   64-bit time_t. */
#if defined(__TIMESIZE) && __TIMESIZE == 32 && !defined(__USE_TIME_BITS64)
#error "a 32-bit time_t cannot hold readings from 2038 on: build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64"
#endif
#if defined(__USE_TIME_BITS64)
static const char *const calendar_functions[] = {"__time64", "__gettimeofday64", "__clock_gettime64",
                                                 "__timespec_get64"};
#else
static const char *const calendar_functions[] = {"time", "gettimeofday", "clock_gettime", "timespec_get"};
#endif

/* The kernel's clock_gettime for this time_t: on 32-bit systems the plain
   one fills a 32-bit timespec. */
#if defined(__USE_TIME_BITS64) && defined(SYS_clock_gettime64)
#define KERNEL_CLOCK_GETTIME SYS_clock_gettime64
#else
#define KERNEL_CLOCK_GETTIME SYS_clock_gettime
#endif

/* Long enough to stand out from a clock's tick, short enough for a test. */
#define SLEEP_NS 50000000L

static int failures;

static void check(int ok, const char *what, long long got, long long expected) {
  if (!ok) {
    printf("FAIL: %s: got %lld, expected %lld\n", what, got, expected);
    ++failures;
  }
}

static struct timespec kernel_clock(clockid_t clock) {
  struct timespec ts = {0, 0};
  if (syscall(KERNEL_CLOCK_GETTIME, clock, &ts) != 0) {
    printf("FAIL: the kernel does not read clock %d\n", (int)clock);
    exit(1);
  }
  return ts;
}

static long long nanoseconds(struct timespec ts) {
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void check_resolves_to_library(const char *library) {
  const char *const *names = calendar_functions;
  char *wanted = realpath(library, NULL);
  if (wanted == NULL) {
    printf("FAIL: no library %s\n", library);
    exit(1);
  }
  for (size_t i = 0; i < sizeof calendar_functions / sizeof calendar_functions[0]; ++i) {
    Dl_info info;
    void *address = dlsym(RTLD_DEFAULT, names[i]);
    char *found = address != NULL && dladdr(address, &info) != 0 && info.dli_fname != NULL
                      ? realpath(info.dli_fname, NULL)
                      : NULL;
    if (found == NULL || strcmp(found, wanted) != 0) {
      printf("FAIL: %s resolves to %s, not to %s (is it preloaded?)\n", names[i],
             found != NULL ? found : "nothing", wanted);
      ++failures;
    }
    free(found);
  }
  free(wanted);
}

/* The calendar readings this process sees, in whole seconds, and
   whether each came with a zero fraction. */
struct Calendar {
  long long seconds[5];
  int whole[5];
};
static const char *const calendar_names[5] = {
    "time()", "gettimeofday()", "CLOCK_REALTIME", "CLOCK_REALTIME_COARSE", "timespec_get(TIME_UTC)"};

static struct Calendar read_calendar(void) {
  struct Calendar c;
  time_t stored = 12345;
  time_t returned = time(&stored);
  c.seconds[0] = (long long)returned;
  c.whole[0] = stored == returned;  /* time() also stores what it returns */
  struct timeval tv;
  gettimeofday(&tv, NULL);
  c.seconds[1] = (long long)tv.tv_sec;
  c.whole[1] = tv.tv_usec == 0;
  static const clockid_t clocks[2] = {CLOCK_REALTIME, CLOCK_REALTIME_COARSE};
  for (int i = 0; i < 2; ++i) {
    struct timespec ts = {0, -1};
    int status = clock_gettime(clocks[i], &ts);
    c.seconds[2 + i] = status == 0 ? (long long)ts.tv_sec : LLONG_MIN;
    c.whole[2 + i] = ts.tv_nsec == 0;
  }
  struct timespec ts = {0, -1};
  int base = timespec_get(&ts, TIME_UTC);
  c.seconds[4] = base == TIME_UTC ? (long long)ts.tv_sec : LLONG_MIN;
  c.whole[4] = ts.tv_nsec == 0;
  return c;
}

static long long tai_offset_of_kernel(void) {
  long long difference = nanoseconds(kernel_clock(CLOCK_TAI)) - nanoseconds(kernel_clock(CLOCK_REALTIME));
  return (difference + 500000000LL) / 1000000000LL;
}

static void check_frozen(long long expected) {
  struct timespec monotonic_before = kernel_clock(CLOCK_MONOTONIC);
  struct Calendar before = read_calendar();
  struct timespec library_monotonic_before, library_boottime_before;
  clock_gettime(CLOCK_MONOTONIC, &library_monotonic_before);
  clock_gettime(CLOCK_BOOTTIME, &library_boottime_before);
  struct timespec pause = {0, SLEEP_NS};
  nanosleep(&pause, NULL);
  struct Calendar after = read_calendar();
  struct timespec library_monotonic_after, library_boottime_after;
  clock_gettime(CLOCK_MONOTONIC, &library_monotonic_after);
  clock_gettime(CLOCK_BOOTTIME, &library_boottime_after);
  struct timespec monotonic_after = kernel_clock(CLOCK_MONOTONIC);

  for (int i = 0; i < 5; ++i) {
    char what[96];
    snprintf(what, sizeof what, "%s before the sleep", calendar_names[i]);
    check(before.seconds[i] == expected, what, before.seconds[i], expected);
    snprintf(what, sizeof what, "%s after the sleep", calendar_names[i]);
    check(after.seconds[i] == expected, what, after.seconds[i], expected);
    snprintf(what, sizeof what, "%s has no fraction (or time() stores it)", calendar_names[i]);
    check(before.whole[i] && after.whole[i], what, 0, 1);
  }

  /* CLOCK_TAI keeps the kernel's offset from the frozen reading, unless the
     sum leaves time_t, where the library lets it run. */
  long long offset = tai_offset_of_kernel();
  struct timespec tai = {0, -1};
  clock_gettime(CLOCK_TAI, &tai);
  if (expected <= LLONG_MAX - offset) {
    check((long long)tai.tv_sec == expected + offset && tai.tv_nsec == 0, "CLOCK_TAI", (long long)tai.tv_sec,
          expected + offset);
  } else {
    long long now = (long long)kernel_clock(CLOCK_TAI).tv_sec;
    check((long long)tai.tv_sec <= now && (long long)tai.tv_sec >= now - 2, "CLOCK_TAI beyond time_t runs",
          (long long)tai.tv_sec, now);
  }

  long long slept = nanoseconds(monotonic_after) - nanoseconds(monotonic_before);
  long long library_slept = nanoseconds(library_monotonic_after) - nanoseconds(library_monotonic_before);
  long long library_booted = nanoseconds(library_boottime_after) - nanoseconds(library_boottime_before);
  check(library_slept >= SLEEP_NS && library_slept <= slept, "CLOCK_MONOTONIC advances across the sleep (ns)",
        library_slept, SLEEP_NS);
  check(library_booted >= SLEEP_NS, "CLOCK_BOOTTIME advances across the sleep (ns)", library_booted, SLEEP_NS);
}

static void check_real(void) {
  long long earliest = (long long)kernel_clock(CLOCK_REALTIME).tv_sec;
  long long tai_earliest = (long long)kernel_clock(CLOCK_TAI).tv_sec;
  struct timespec monotonic_before;
  clock_gettime(CLOCK_MONOTONIC, &monotonic_before);
  struct Calendar seen = read_calendar();
  struct timespec tai;
  clock_gettime(CLOCK_TAI, &tai);
  struct timespec pause = {0, SLEEP_NS};
  nanosleep(&pause, NULL);
  struct timespec monotonic_after;
  clock_gettime(CLOCK_MONOTONIC, &monotonic_after);
  long long latest = (long long)kernel_clock(CLOCK_REALTIME).tv_sec;
  long long tai_latest = (long long)kernel_clock(CLOCK_TAI).tv_sec;

  for (int i = 0; i < 5; ++i) {
    /* The coarse clock lags by up to a tick, which may reach back a second;
       so does time(), which reads it (x86-64's vDSO time() reads the same
       tick-updated seconds, and glibc's time() elsewhere, such as on aarch64
       and s390x, asks for CLOCK_REALTIME_COARSE). */
    long long low = earliest - (i == 0 || i == 3);
    char what[96];
    snprintf(what, sizeof what, "%s is the kernel's reading", calendar_names[i]);
    check(seen.seconds[i] >= low && seen.seconds[i] <= latest, what, seen.seconds[i], earliest);
  }
  check((long long)tai.tv_sec >= tai_earliest && (long long)tai.tv_sec <= tai_latest,
        "CLOCK_TAI is the kernel's reading", (long long)tai.tv_sec, tai_earliest);
  long long slept = nanoseconds(monotonic_after) - nanoseconds(monotonic_before);
  check(slept >= SLEEP_NS, "CLOCK_MONOTONIC advances across the sleep (ns)", slept, SLEEP_NS);
}

int main(int argc, char **argv) {
  int frozen = argc == 4 && strcmp(argv[2], "frozen") == 0;
  if (!frozen && !(argc == 3 && strcmp(argv[2], "real") == 0)) {
    fprintf(stderr, "usage: clock_probe LIBRARY frozen SECONDS | clock_probe LIBRARY real\n");
    return 2;
  }
  check_resolves_to_library(argv[1]);
  if (frozen) {
    char *end;
    long long expected = strtoll(argv[3], &end, 10);
    if (*argv[3] == '\0' || *end != '\0') {
      fprintf(stderr, "clock_probe: SECONDS must be a decimal number, not '%s'\n", argv[3]);
      return 2;
    }
    check_frozen(expected);
  } else {
    check_real();
  }
  printf("clock_probe: %d check(s) failed\n", failures);
  return failures > 0;
}
