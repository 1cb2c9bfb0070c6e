#!/usr/bin/env python3
"""Runs a command and reports what the whole process moved and used.

  bench/io_run.py REPORT COMMAND [ARG...]

Writes REPORT as key=value lines: the bytes of its read and write calls
(rchar, wchar), the number of those calls (syscr, syscw), the bytes that
went to or came from the disk (read_bytes, write_bytes, as the kernel
counts them), user and system seconds, the peak resident memory in KB and
the exit status. Standard input, output and error are the command's.

The counts come from the kernel's per-process accounting in /proc/PID/io,
which is complete only once the process has ended. So the child is waited
for without being reaped (waitid with WNOWAIT): as a zombie its io file
still holds the sums of all its threads, and of any children it reaped.
Then it is reaped with wait4, which gives its CPU times and peak memory.
Neither time(1) nor a wrapper shell can give the io counts of a finished
child, and a poll of a running one misses its last calls."""
import os
import sys


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    report, command = argv[1], argv[2:]
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    io = {}
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            key, value = line.split(":")
            io[key.strip()] = int(value)
    _, status, usage = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    with open(report, "w") as out:
        for key in ("rchar", "wchar", "syscr", "syscw", "read_bytes",
                    "write_bytes"):
            out.write("%s=%d\n" % (key, io.get(key, 0)))
        out.write("user_s=%.3f\n" % usage.ru_utime)
        out.write("sys_s=%.3f\n" % usage.ru_stime)
        out.write("maxrss_kb=%d\n" % usage.ru_maxrss)
        out.write("status=%d\n" % code)
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
