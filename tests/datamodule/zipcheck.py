"""Checks a ZIP archive with Python's zipfile and prints what a test compares, one item a line:
the testzip result ("ok" or the first bad entry), the comment, the sum of the entries' CRCs
modulo 2**32, then the entry names in archive order.

With an entry name after the archive: the testzip result, then that entry's inflated length and
the CRC-32 of its inflated bytes, computed here."""
import sys
import zipfile
import zlib

with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    print("ok" if bad is None else "bad " + bad)
    if len(sys.argv) > 2:
        data = archive.read(sys.argv[2])
        print(len(data), zlib.crc32(data))
        sys.exit(0)
    print(archive.comment.decode("latin-1"))
    print(sum(info.CRC for info in archive.infolist()) % 2**32)
    for info in archive.infolist():
        print(info.filename)
