// Small linear systems (normal equations of least-squares fits of a few terms) solved in place by
// Gauss-Jordan elimination with partial pivoting.
#pragma once

#include <cmath>
#include <utility>

namespace gaussjordan {

// Reduces the `n` equations held by the first `n` rows of `a` (indexed a[row][column]; each row
// its `n` coefficients, then the right sides, `width` columns in all) in place to a diagonal: row
// i then reads a[i][c] / a[i][i] as unknown i of the right side in column c >= n (with the
// identity beside the equations, those columns read the inverse). Each column pivots on its
// largest coefficient from its own row down, the rows swapped whole; false, with `a` part-way
// reduced, where that pivot is no larger in magnitude than `least` (the equations leave an unknown
// open). Each caller sets `least` for the scale of its own sums.
template <typename Matrix>
bool Solve(Matrix& a, int n, int width, double least)
{
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int row = col + 1; row < n; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        if (!(std::fabs(a[pivot][col]) > least))
            return false;
        if (pivot != col)
            for (int k = 0; k < width; ++k)
                std::swap(a[col][k], a[pivot][k]);
        for (int row = 0; row < n; ++row)
            if (row != col) {
                const double f = a[row][col] / a[col][col];
                for (int k = col; k < width; ++k)
                    a[row][k] -= f * a[col][k];
            }
    }
    return true;
}

} // namespace gaussjordan
