#pragma once
// The expression tests' object space (persons with names, ages and
// managers), opened outside a test by the benchmark programs.
#include "testing/ocl/OclObjectSpace.h"

namespace kalmor::bench {

class OclBenchSpace : public test::OclObjectSpace {
public:
    void TestBody() override {}
    using OclObjectSpace::NewPerson;
    using OclObjectSpace::Set;
    using OclObjectSpace::SetUp;
    using OclObjectSpace::System;
    using OclObjectSpace::TearDown;
};

}  // namespace kalmor::bench
