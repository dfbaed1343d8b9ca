// What the chassis query wrapper's tests share: a fresh simulated system for every test with the
// library loaded.
#pragma once

#include "deps/qpxiWrapper/dynamic_qpxi_library.h"
#include "deps/testing/simulated_system_fixture.h"

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

namespace qpxi_test {

class QpxiTest : public driver_test::SimulatedSystemTest {
protected:
    void SetUp() override
    {
        SimulatedSystemTest::SetUp();
        library = qvqpxi::DynamicQPXILibrary::create();
        ASSERT_NE(library, nullptr);
    }

    boost::shared_ptr<qvqpxi::DynamicQPXILibrary> library;
};

} // namespace qpxi_test
