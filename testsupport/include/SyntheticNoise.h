// Reproducible noise for synthetic data with known truth: normal, or uniform
// within a bound (for results that must stay within a proven bound).
#pragma once

#include <random>

namespace synthetic {

inline constexpr double kPi = 3.141592653589793;

// Draws of a distribution times a scale (none for a scale of 0), from a fixed seed.
template <typename Distribution>
class ScaledNoise {
 public:
  ScaledNoise(double scale, unsigned seed) : m_scale(scale), m_generator(seed) {}
  double operator()() { return m_scale > 0.0 ? m_distribution(m_generator) * m_scale : 0.0; }

 private:
  double m_scale;
  std::mt19937 m_generator;
  Distribution m_distribution;
};

// Uniform in [-1, 1].
struct SymmetricUniform : std::uniform_real_distribution<double> {
  SymmetricUniform() : std::uniform_real_distribution<double>(-1.0, 1.0) {}
};

// Normal noise of a standard deviation.
using Noise = ScaledNoise<std::normal_distribution<double>>;
// Uniform noise in [-amplitude, amplitude].
using UniformNoise = ScaledNoise<SymmetricUniform>;

}  // namespace synthetic
