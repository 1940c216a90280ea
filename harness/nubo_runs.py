"""How the end-to-end tests, the cross-architecture identity check and the
whole-process benchmarks run nubo: its command line, and an environment
whose calendar clock stands still at a chosen seed; and how the peak
memory of a run is read.

The clock is frozen by preloading nubo_frozen_clock (tests/clock/), the
build's own library, with NUBO_FROZEN_CLOCK holding the reading in whole
seconds: every reading of the calendar clock is that second exactly, so a
run can never tick into the next seed, and the other clocks run on.

A nubo built for another architecture runs under qemu-user, or, for i686 on
an x86-64 machine, natively through the target's own dynamic loader: its
command line begins with the emulator's or the loader's, and the library,
built for that architecture too, is preloaded into the emulated program
through QEMU_SET_ENV, or into the loaded one with LD_PRELOAD, which that
loader reads. A Windows
nubo.exe runs under wine (or a runner that starts wine), a program of this
machine: the library is this machine's, preloaded into wine, which reads the
clock for the Windows program.
"""

import array
import fcntl
import os
import re
import resource
import socket
import subprocess
import sys
import tempfile
import termios
import time

# Every draw needs a clock reading; 65536 * 20000 s is 2011-07-15 08:53:20 UTC,
# a reading with seed 0.
SEED_BLOCK = 20000

# The status a test script ends with to be reported as skipped (each CTest
# test that may skip gives SKIP_RETURN_CODE 77).
SKIPPED = 77


def exit_skipped(what, package):
    """Ends the script as skipped because `what` is missing, naming the
    Debian package that provides it."""
    print("skipped: %s is not installed (Debian package %s)" % (what, package), flush=True)
    sys.exit(SKIPPED)


def base_env():
    """This environment in the C locale, with no preloaded library and no
    frozen clock of its own."""
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE", "LOCPATH", "LD_PRELOAD",
                                                 "NUBO_FROZEN_CLOCK", "QEMU_SET_ENV",
                                                 "QEMU_UNSET_ENV") or k.startswith("FAKETIME"))}
    env["LC_ALL"] = "C"
    return env


def seed_reading(seed):
    """A clock reading, in seconds since the epoch, whose low 16 bits are `seed`."""
    return SEED_BLOCK * 65536 + seed


def frozen_clock_env(clock_lib, seed=None, reading=None, env=None, emulated=False):
    """`env` (default base_env()) with the clock frozen at `reading`, or at a
    reading whose low 16 bits are `seed`, by the library `clock_lib`; with
    `emulated`, for a nubo run under qemu-user (see nubo_command)."""
    if not clock_lib or not os.path.isfile(clock_lib):
        raise FileNotFoundError("no frozen clock library %r: give the path to nubo_frozen_clock "
                                "(built in tests/clock/) with --clock-lib" % clock_lib)
    if reading is None:
        reading = seed_reading(seed)
    env = dict(base_env() if env is None else env)
    env["NUBO_FROZEN_CLOCK"] = "%d" % reading
    library = os.path.abspath(clock_lib)
    if emulated:
        # LD_PRELOAD would be read by the emulator's own loader, which cannot
        # load a library of another architecture and says so on stderr;
        # qemu-user gives QEMU_SET_ENV's settings, separated by commas, to
        # the emulated program alone.
        if "," in library:
            raise ValueError("QEMU_SET_ENV cannot carry a path with a comma: %r" % library)
        env["QEMU_SET_ENV"] = "LD_PRELOAD=" + library
    else:
        env["LD_PRELOAD"] = library
    return env


def is_qemu(emulator):
    """Whether the command line `emulator` starts qemu-user, which loads the
    target's libraries itself, rather than a program of this machine such as
    wine."""
    return bool(emulator) and os.path.basename(emulator[0]).startswith("qemu-")


def is_loader(emulator):
    """Whether the command line `emulator` starts a dynamic loader, such as
    /usr/i686-linux-gnu/lib/ld-linux.so.2, which runs a program of another
    ABI of this processor natively and reads LD_PRELOAD itself."""
    return bool(emulator) and re.match(r"ld-.*\.so", os.path.basename(emulator[0])) is not None


def nubo_command(nubo, args, emulator=(), argv0=None):
    """The argument vector that runs `nubo` with `args`: directly, or through
    `emulator`, a qemu-user command line such as
    ["qemu-s390x", "-L", "/usr/s390x-linux-gnu"] or a dynamic loader's such as
    ["/usr/i686-linux-gnu/lib/ld-linux.so.2", "--library-path",
    "/usr/i686-linux-gnu/lib"]. With `argv0` nubo sees that as its program
    name; started directly, the caller must then execute `nubo` itself
    (subprocess's executable=), while qemu's -0 and the loader's --argv0 pass
    the name on to the program."""
    if not emulator:
        return [nubo if argv0 is None else argv0] + list(args)
    if argv0 is not None and not (is_qemu(emulator) or is_loader(emulator)):
        raise ValueError("only qemu-user or a loader can give the program another name, not %r"
                         % emulator[0])
    name = [] if argv0 is None else ["-0" if is_qemu(emulator) else "--argv0", argv0]
    return list(emulator) + name + [nubo] + list(args)


def make_args(count, ranges):
    """Command line for `count` objects; `ranges` holds seven (lo, hi) texts."""
    assert len(ranges) == 7
    args = [str(count)]
    for lo, hi in ranges:
        args += [lo, hi]
    return args


def with_range(base, column, pair):
    """The seven ranges of `base` with column `column` replaced by `pair`."""
    ranges = list(base)
    ranges[column] = pair
    return ranges


def occupy_standard_streams():
    """Puts /dev/null on any of descriptors 0 to 2 that is closed, so that
    no pipe or file opened later lands there and is mistaken for one."""
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError:
            opened = os.open(os.devnull, os.O_RDONLY if fd == 0 else os.O_WRONLY)
            if opened != fd:
                os.dup2(opened, fd)
                os.close(opened)


def high_water_mark(pid, interval):
    """The largest VmHWM of pid, in KiB, seen until it exits, read every
    interval seconds; leaves it unreaped. The kernel's mark only grows, so
    what can escape is a rise in the last interval before the exit. (The
    child's ru_maxrss would include the memory of this interpreter, which it
    was forked from.)"""
    peak = 0
    while True:
        try:
            with open("/proc/%d/status" % pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        if os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
            return peak
        time.sleep(interval)


def bytes_in_pipe(fd):
    """How many bytes wait in the pipe of which fd is either end."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return count[0]


def forbid_descriptors(pid):
    """Lowers pid's soft RLIMIT_NOFILE to 0. Linux then refuses any poll of
    one descriptor or more with EINVAL (nfds above the limit), while the
    descriptors already open keep working. Done to a running process, since
    the dynamic loader needs descriptors to start one."""
    _, hard = resource.prlimit(pid, resource.RLIMIT_NOFILE)
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (0, hard))


def leak_check_off(env):
    """env for a run that ends with no descriptor to spare: LeakSanitizer's
    check at exit reads files, so a sanitizer build's is turned off."""
    env = dict(env)
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    return env


def run_into_records(argv, env, stdin=None, preexec=None, timeout=120):
    """Runs argv with its stdout on a SOCK_SEQPACKET socket, which keeps
    the bytes of each write() together as one record. Returns the records
    in order, stderr and the exit status (negative for a signal)."""
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    with ours, tempfile.TemporaryFile() as err:
        try:
            proc = subprocess.Popen(argv, env=env, stdin=stdin if stdin is not None else subprocess.DEVNULL,
                                    stdout=theirs, stderr=err, preexec_fn=preexec)
        finally:
            theirs.close()
        records = []
        try:
            # A record is at most a socket's send buffer, a few hundred KiB
            # (a longer one would be cut, and the bytes then differ).
            for record in iter(lambda: ours.recv(1 << 20), b""):
                records.append(record)
            status = proc.wait(timeout=timeout)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        err.seek(0)
        return records, err.read(), status
