#pragma once

// The one check of what an operation raises.

#include <climits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

namespace qdbtest {

// The code and the construction message of a raised CQDBException.
using RaisedException = std::pair<int, std::string>;

// What Raised gives when nothing was raised: no exception has this code.
inline const RaisedException kNothingRaised{INT_MIN, "<nothing raised>"};

// Runs work and gives the code and message of the CQDBException it raises,
// which is released as a handler releases it; kNothingRaised when it raises none.
template <class Work> RaisedException Raised(Work &&work)
{
    try {
        work();
    } catch (CQDBException *e) {
        RaisedException raised(e->GetLastErrorCode(), e->m_strErrorMessage.GetString());
        e->Delete();
        return raised;
    }
    return kNothingRaised;
}

// Whether work raises a CQDBException with this code and, when message is
// given, this construction message.
template <class Work>::testing::AssertionResult Raises(Work &&work, int code, const char *message = nullptr)
{
    const RaisedException raised = Raised(work);
    if (raised == kNothingRaised)
        return ::testing::AssertionFailure() << "nothing was raised";
    if (raised.first != code)
        return ::testing::AssertionFailure()
               << "raised code " << raised.first << " (" << raised.second << "), expected " << code;
    if (message && raised.second != message)
        return ::testing::AssertionFailure() << "raised \"" << raised.second << "\", expected \"" << message << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace qdbtest
