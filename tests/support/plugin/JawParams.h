#pragma once
// The jaw as a test suite's parameter: its name in the test names ("Maxilla", "Mandible"), for
// INSTANTIATE_TEST_SUITE_P over the phantom's jaws or over cases that hold one.
#include <gtest/gtest.h>

#include <string>

#include "tools/phantom/Phantom.h"

namespace mxtest {

inline std::string jawParamName(mx::phantom::Jaw jaw) {
    return jaw == mx::phantom::Jaw::Maxilla ? std::string("Maxilla") : std::string("Mandible");
}

// The name generator of a suite whose parameter is a jaw:
// INSTANTIATE_TEST_SUITE_P(Jaws, Suite, ::testing::Values(Jaw::Mandible, Jaw::Maxilla), mxtest::JawParamName()).
struct JawParamName {
    std::string operator()(const ::testing::TestParamInfo<mx::phantom::Jaw>& info) const { return jawParamName(info.param); }
};

}  // namespace mxtest
