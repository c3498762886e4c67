// The decorated names under which every deliverable that carries the
// geometry classes exports the twelve tolerance functions (Tolerance.h).
#pragma once

#include <set>
#include <string>

inline const std::set<std::string> kToleranceExports = {
    "_Z13InitPrecisiondddd",  "_Z6IsNulld",          "_Z10IsNegatived",       "_Z10IsPositived",
    "_Z16IsPositiveOrNulld",  "_Z16IsNegativeOrNulld", "_Z14IsInErrorChordd",  "_Z11IsSmallWithRKdS0_",
    "_Z10ErrorChordv",        "_Z13DistMaxPointsv",  "_Z18EpsilonCoincidencev", "_Z14MinimalEpsilonv",
};

// The interface's names together with the twelve.
inline std::set<std::string> WithToleranceExports(std::set<std::string> names) {
  names.insert(kToleranceExports.begin(), kToleranceExports.end());
  return names;
}
