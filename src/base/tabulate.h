// Lookup tables that the compiler fills from their rule, and the functions that such rules need.
#pragma once

#include <array>
#include <cstddef>
#include <numbers>

namespace vtl {

/// The table {rule(0), ..., rule(Size - 1)}.
template <class T, size_t Size, class Rule>
constexpr std::array<T, Size> tabulate(Rule rule) {
  std::array<T, Size> table{};
  for (size_t i = 0; i < Size; ++i) table[i] = static_cast<T>(rule(static_cast<int>(i)));
  return table;
}

/// Plain series, good to about 1e-15 and far too slow for run time.
namespace series {

/// Adds up first, first * ratio(1), first * ratio(1) * ratio(2) and so on until the terms vanish.
template <class Ratio>
constexpr double sum(double first, Ratio ratio) {
  double total = 0;
  for (double term = first, k = 1; total + term != total; ++k) {
    total += term;
    term *= ratio(k);
  }
  return total;
}

/// For x >= 0.
constexpr double sqrt(double x) {
  if (x == 0) return 0;
  double root = x + 1;
  for (double next = 0; (next = (root + x / root) / 2) < root;) root = next;
  return root;
}

/// For x >= 0.
constexpr double exp(double x) {
  return sum(1, [x](double k) { return x / k; });
}

/// For x > 0.
constexpr double log(double x) {
  if (x < 0.75) return log(x * 2) - std::numbers::ln2;
  if (x > 1.5) return log(x / 2) + std::numbers::ln2;
  const double s = (x - 1) / (x + 1);
  return sum(2 * s, [s](double k) { return s * s * (2 * k - 1) / (2 * k + 1); });
}

/// For |x| up to pi.
constexpr double sin(double x) {
  return sum(x, [x](double k) { return -x * x / (2 * k * (2 * k + 1)); });
}

constexpr double cos(double x) { return sin(std::numbers::pi / 2 - x); }

/// For x from 0 to 1.
constexpr double asin(double x) {
  if (x > 0.5) return std::numbers::pi / 2 - 2 * asin(sqrt((1 - x) / 2));
  return sum(x, [x](double k) { return x * x * (2 * k - 1) * (2 * k - 1) / (2 * k * (2 * k + 1)); });
}

}  // namespace series
}  // namespace vtl
