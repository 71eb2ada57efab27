// The 7x7 Gaussian kernel of radius 0.9: shown and appended to a text file,
// first as computed, then normalised to a sum of 1, with the share of the
// centre 3x3 cells scaled to 255; then a key ends the program.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dosdeck/program.h"

namespace blurkern {

// The program never waits on the clock; delay(1) keeps its nominal millisecond.
inline constexpr dosdeck::DelayUnit kDelayUnit { 1'000'000 };

inline constexpr const char* kFileName = "c:\\tc\\mycode\\gauss.txt";

// The cell for offsets i, j: A * exp(-(i*i + j*j) / (2 r r)).
double Gauss(int16_t i, int16_t j, double r, double A);
// Fills the table for offsets -3..3; the sum of its cells.
double FillTable(double a[7][7], double r, double A);
// The sum of the centre cells, rows and columns 2 to 4.
double CentreSum(const double a[7][7]);
// The table, "%-10lf" a cell on the screen and "%-11lf" in the file when
// there is one, each row ended on both.
void ShowTable(const double a[7][7], std::FILE* stream);
void main();

}  // namespace blurkern
