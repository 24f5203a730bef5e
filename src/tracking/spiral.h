// The order in which searches try their candidates: the nearest first, so that it wins a tie.
#pragma once

namespace vtl {

/// Calls `visit(dx, dy)` for (0, 0) and then for each square ring up to `radius`, clockwise from below its top right
/// corner.
template <class Visit>
void forEachInSpiral(int radius, Visit visit) {
  for (int ring = 0, dx = 0, dy = 0; ring == 0 || ring <= radius;) {
    visit(dx, dy);
    if (dy == -ring) {
      if (dx++ == ring) ++ring;  // along the top, and past its end into the next ring
    } else if (dx == -ring) {
      --dy;
    } else if (dy == ring) {
      --dx;
    } else {
      ++dy;
    }
  }
}

}  // namespace vtl
