// The symmetric system N x = g of a least-squares fit, and the Gauss-Newton iteration over it.
#pragma once

#include <cmath>
#include <span>

#include "base/scratch.h"
#include "vantil/motion/multi_fitter.h"

namespace vtl {

/// Which pivots a factorisation accepts, and how it factorises.
struct PivotRule {
  double least;
  bool mayBeNegative = true;
  /// N = L L^T with square roots on the diagonal, instead of L D L^T. The pivots are compared before their roots are
  /// taken, and a negative pivot always fails.
  bool squareRoots = false;
};

/// Only the upper triangle of N is read. A solve overwrites N, and leaves x in the place of g.
class NormalEquations {
 public:
  /// False if the heap has no room.
  NormalEquations(vtl_Env* env, int size) : size_(size), storage_(env, int64_t{size} * (size + 1)) {}
  explicit operator bool() const { return static_cast<bool>(storage_); }

  int size() const { return size_; }
  double& at(int row, int column) { return storage_[row * size_ + column]; }
  std::span<double> rightSide() { return storage_.span().last(size_); }
  void clear() { std::fill(storage_.span().begin(), storage_.span().end(), 0); }

  /// By N = L D L^T, or by N = L L^T where the rule asks for square roots, without exchanging rows.
  vtl_MILsmFailureCode solve(PivotRule rule);

  /// By the adjugate, for a size of 3.
  vtl_MILsmFailureCode solve3x3();

 private:
  bool factorise(PivotRule rule);
  bool factoriseWithRoots(double leastPivot);
  vtl_MILsmFailureCode substituteWithRoots();
  vtl_MILsmFailureCode checkSolution();

  int size_;
  Scratch<double> storage_;
};

/// How far a step moves a parameter.
inline double absoluteChange(double param, double step) { return std::fabs((param + step) - param); }

/// Adds steps to `params` until none changes by `tolerance`. `findStep` fills the cleared equations at the current
/// parameters and solves them; if it fails, the parameters stay as they are.
template <class FindStep>
vtl_MILsmFailureCode gaussNewton(NormalEquations& equations, double* params, FindStep findStep, double tolerance = 1e-8,
                                 double (*change)(double param, double step) = absoluteChange) {
  constexpr int kMostIterations = 100;
  for (int iteration = 0; iteration < kMostIterations; ++iteration) {
    equations.clear();
    if (const vtl_MILsmFailureCode code = findStep(); code != VTL_MILSM_SOLVED) return code;

    double largest = 0;
    for (double* param = params; double step : equations.rightSide()) {
      largest = std::max(largest, change(*param, step));
      *param++ += step;
    }
    if (largest < tolerance) return VTL_MILSM_SOLVED;
  }
  return VTL_MILSM_NOT_CONVERGED;
}

/// For a linear model: solves the filled equations and, if that succeeds, makes the solution the parameters.
inline vtl_MILsmFailureCode solveInto(double* params, NormalEquations& equations, PivotRule rule) {
  const vtl_MILsmFailureCode code = equations.solve(rule);
  if (code == VTL_MILSM_SOLVED) std::copy_n(equations.rightSide().begin(), equations.size(), params);
  return code;
}

}  // namespace vtl
