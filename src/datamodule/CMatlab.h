// Writer of MAT-files (level 5, version 0x0100, little-endian) into a file that the caller opened
// in binary mode with the C library and closes itself: the 128-byte header with the count
// variable "n", numeric matrices of double or single precision, marks as 1 x 1 structures with
// the fields "time" and "value", and level-4 single matrices.
//
// Every write is checked. The operations return 0, 15 when a write failed (the bytes written
// before stay in the file) or 19 when a matrix is too large for the format's 32-bit size fields
// (nothing of it is written then).
#pragma once

#include <cstdio>
#include <functional>

#include <wx/string.h>

class CMatlab
{
public:
    CMatlab() = default;
    virtual ~CMatlab() = default;

    // Whether a matrix with a name of `name_bytes` bytes and rows x columns values of
    // `value_size` bytes fits the format's 32-bit size fields.
    static bool MatrixFits(unsigned long long name_bytes, unsigned long long rows, unsigned long long columns,
                           unsigned value_size);

    // The header followed by the variable "n" holding `count`; flushes.
    int WriteHeader(FILE* file, unsigned count);
    // A rows x columns matrix named `name`; `data` holds the values in column order (element
    // (i, j) at j x rows + i).
    int WriteDoubleArray(FILE* file, const wxString& name, int rows, int columns, const double* data);
    // The same in single precision; flushes.
    int WriteFloatArray(FILE* file, const wxString& name, int rows, int columns, const float* data);
    // The same with the values asked column by column: `fill(column, first, n, out)` puts rows
    // first .. first + n - 1 of that column into out. The matrix is never held whole.
    using FloatColumnSource = std::function<void(int column, long first, long n, float* out)>;
    int WriteFloatArray(FILE* file, const wxString& name, int rows, int columns, const FloatColumnSource& fill);
    // A mark: the structure "m" + its number (three digits below 1000) with the fields "time"
    // (seconds) and "value" (the text); flushes.
    int WriteMark(FILE* file, const wxString& text, double time, int number);
    // A level-4 single-precision matrix (no file header of its own).
    int Writev4_FloatArray(FILE* file, const wxString& name, int rows, int columns, const float* data);
    // A sample file with the header and the matrices a (1 x 9), b (2 x 5) and c (3 x 2); nothing
    // when the file cannot be created. The first form writes "test.mat" in the current folder.
    int WriteTestArray();
    int WriteTestArray(const wxString& path);
};
