// A run of image rows.
#pragma once

namespace vtl {

/// The rows from `first` up to, not including, `end`: `for (int y : rows)`.
struct Rows {
  int first;  // not `begin`: range-for would take the two fields for member functions
  int end;

  constexpr bool empty() const { return end <= first; }
  constexpr int size() const { return empty() ? 0 : end - first; }
  constexpr bool operator==(const Rows&) const = default;

  struct Iterator {
    int row;
    constexpr int operator*() const { return row; }
    constexpr void operator++() { ++row; }
    constexpr bool operator!=(Iterator last) const { return row < last.row; }
  };
  friend constexpr Iterator begin(Rows rows) { return {rows.first}; }
  friend constexpr Iterator end(Rows rows) { return {rows.end}; }
};

}  // namespace vtl
