// What one run of a wrapper's operations came to while allocations were failing, for the
// wrappers' out-of-memory tests: completed, out of memory, a status thrown, or something else.
#pragma once

#include "status/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <new>

namespace driver_test {

class AllocationRun {
public:
    // Runs the operations and notes how they ended.
    template <typename Operations> void run(Operations&& operations)
    {
        *this = AllocationRun();
        try {
            operations();
            m_completed = true;
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
        } catch (const qverr::Exception& failure) {
            m_thrown = failure.code();
        } catch (const std::exception&) {
            m_unexpected = true;
        }
    }

    bool completed() const { return m_completed; }

    // Without a refused allocation the run completed; with one it completed, ran out of memory
    // or threw one of the codes (the library's own answer when it ran out).
    void expectCompletedOrFailedWith(bool refused, std::initializer_list<int32_t> codes) const
    {
        if (!refused) {
            EXPECT_TRUE(m_completed) << "thrown " << m_thrown << ", out of memory " << m_outOfMemory
                                     << ", something else " << m_unexpected;
            return;
        }
        if (m_completed || m_outOfMemory) return;
        EXPECT_FALSE(m_unexpected) << "neither out of memory nor a status was thrown";
        EXPECT_NE(std::find(codes.begin(), codes.end(), m_thrown), codes.end()) << m_thrown;
    }

private:
    bool m_completed = false;
    bool m_outOfMemory = false;
    bool m_unexpected = false;
    int32_t m_thrown = 0;
};

} // namespace driver_test
