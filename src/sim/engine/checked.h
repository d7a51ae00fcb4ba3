#pragma once

// Addition and multiplication that refuse to overflow. Counts come from files made on other
// machines, so any sum of them may be as large as its type allows; an overflow must be a
// refused file, never a wrapped count or undefined behaviour.

#include <stdexcept>

namespace quindaro::sim {

// Two counts whose sum or product does not fit their type.
struct CountOverflow : std::overflow_error {
  CountOverflow() : std::overflow_error("the counts outgrow their type") {}
};

// `into` keeps its value when the sum does not fit.
template <typename T>
void addChecked(T& into, T value) {
  T sum{};
  if (__builtin_add_overflow(into, value, &sum)) throw CountOverflow();
  into = sum;
}

template <typename T>
T sumChecked(T a, T b) {
  addChecked(a, b);
  return a;
}

template <typename T>
T productChecked(T a, T b) {
  T product{};
  if (__builtin_mul_overflow(a, b, &product)) throw CountOverflow();
  return product;
}

}  // namespace quindaro::sim
