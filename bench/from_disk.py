#!/usr/bin/env python3
"""Drops the given files' pages from the page cache, so that the next start
of each program reads it from the disk, as the first start after a reboot
does: the state the system's own programs (the peer's) are in. How a
program's pages came into the cache moves a rotation by up to 0.5 ms here
(docs/benchmarks.md), so both sides start from the same one. Pages that a
running process maps stay; a file that cannot be opened is passed over.

    bench/from_disk.py FILE...
"""
import os
import sys

for path in sys.argv[1:]:
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        continue
    try:
        os.fdatasync(fd)  # written pages are dropped only once clean
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
