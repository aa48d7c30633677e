#include <gtest/gtest.h>

#include "dsp/GaussJordan.h"

// A system whose first coefficient is 0 (it solves only once the rows are swapped), with the
// identity beside it: the unknowns and the inverse, against the solution it was built from.
TEST(GaussJordan, PivotsPastAZeroAndReadsTheInverse)
{
    // A = [[0 2 1] [1 1 0] [2 0 3]], x = (1, -2, 3), so b = A x = (-1, -1, 11).
    const double A[3][3] = {{0, 2, 1}, {1, 1, 0}, {2, 0, 3}};
    double a[3][7] = {{0, 2, 1, 1, 0, 0, -1}, {1, 1, 0, 0, 1, 0, -1}, {2, 0, 3, 0, 0, 1, 11}};
    ASSERT_TRUE(gaussjordan::Solve(a, 3, 7, 1e-12));
    const double x[3] = {1.0, -2.0, 3.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i][6] / a[i][i], x[i], 1e-12) << i;
        // The inverse's row i times A is row i of the identity.
        for (int j = 0; j < 3; ++j) {
            double product = 0.0;
            for (int k = 0; k < 3; ++k)
                product += a[i][3 + k] / a[i][i] * A[k][j];
            EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
        }
    }
}

// Only the first n rows and the given width take part, so a fit can drop terms in a larger array;
// a pivot no larger than the caller's least leaves the system unsolved.
TEST(GaussJordan, UsesTheRowsAskedForAndRefusesAPivotAtOrUnderItsLeast)
{
    double a[3][4] = {{2, 1, 5, 99}, {1, 3, 10, 99}, {99, 99, 99, 99}};
    ASSERT_TRUE(gaussjordan::Solve(a, 2, 3, 1e-9));
    EXPECT_NEAR(a[0][2] / a[0][0], 1.0, 1e-12);
    EXPECT_NEAR(a[1][2] / a[1][1], 3.0, 1e-12);
    EXPECT_EQ(a[2][0], 99.0);
    EXPECT_EQ(a[0][3], 99.0);

    struct Case
    {
        const char* what;
        double second_row[3];
        double least;
        bool solves;
    };
    const Case cases[] = {
        {"the rows are multiples", {2, 4, 6}, 1e-12, false},
        {"the second pivot is 0.5, at the least", {1, 2.5, 1}, 0.5, false},
        {"the second pivot is 0.5, over the least", {1, 2.5, 1}, 0.49, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double m[2][3] = {{1, 2, 3}, {c.second_row[0], c.second_row[1], c.second_row[2]}};
        EXPECT_EQ(gaussjordan::Solve(m, 2, 3, c.least), c.solves);
    }
}
