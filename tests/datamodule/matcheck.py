"""Loads a MAT-file with scipy and prints what a reader sees, one variable per line:
   <name> <kind> <dtype> <rows>x<cols> <values...>
A blank inside a name is printed as "%20", so the name stays one word.
kind is "num" for numeric arrays (values in column order, repr of each) and "mark" for the
1 x 1 structures with the fields time and value ("time=<t> value=<text>")."""
import sys

import scipy.io


def main(path):
    major, _ = scipy.io.matlab.matfile_version(path)
    if major == 0:  # level 4
        data = scipy.io.loadmat(path, appendmat=False)
    else:
        # Character data in 16-bit units is UTF-16, as MATLAB reads it.
        data = scipy.io.loadmat(path, appendmat=False, uint16_codec="utf_16_le")
    for key in sorted(k for k in data if not k.startswith("__")):
        v = data[key]
        name = key.replace(" ", "%20")
        if v.dtype.names:
            s = v[0, 0]
            time = float(s["time"].ravel()[0])
            text = "".join(s["value"].ravel()) if s["value"].size else ""
            print(f"{name} mark struct {v.shape[0]}x{v.shape[1]} time={time!r} value={text}")
        else:
            vals = " ".join(repr(float(x)) for x in v.ravel(order="F"))
            print(f"{name} num {v.dtype} {v.shape[0]}x{v.shape[1]} {vals}".rstrip())


if __name__ == "__main__":
    main(sys.argv[1])
