"""Checks a ZIP archive with Python's zipfile and prints what a test compares, one item a line:
the testzip result ("ok" or the first bad entry), the comment, the sum of the entries' CRCs
modulo 2**32, then the entry names in archive order."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    print("ok" if bad is None else "bad " + bad)
    print(archive.comment.decode("latin-1"))
    print(sum(info.CRC for info in archive.infolist()) % 2**32)
    for info in archive.infolist():
        print(info.filename)
