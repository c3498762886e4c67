// Reproducible normal noise for synthetic data with known truth.
#pragma once

#include <random>

namespace synthetic {

inline constexpr double kPi = 3.141592653589793;

// Normal noise of a standard deviation (none for 0) from a fixed seed.
class Noise {
 public:
  Noise(double sigma, unsigned seed) : m_sigma(sigma), m_generator(seed) {}
  double operator()() { return m_sigma > 0.0 ? m_gauss(m_generator) * m_sigma : 0.0; }

 private:
  double m_sigma;
  std::mt19937 m_generator;
  std::normal_distribution<double> m_gauss{0.0, 1.0};
};

}  // namespace synthetic
