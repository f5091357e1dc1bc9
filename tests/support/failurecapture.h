#pragma once

#include "common/failurereporting.h"

#include <string>
#include <vector>

namespace RzTest {

// Installs itself as the failure listener for its lifetime and records every failure
// reported (common/failurereporting.h) on any thread; restores the previous listener.
class FailureCapture : public Common::IFailureListener {
public:
    struct Failure {
        Common::FailureKind kind;
        HRESULT hr;
        std::string file;
        unsigned line;
        std::string function;
        DWORD threadId;
    };

    FailureCapture();
    ~FailureCapture();
    FailureCapture(const FailureCapture&) = delete;
    FailureCapture& operator=(const FailureCapture&) = delete;

    std::vector<Failure> Failures() const;
    void Clear();

    void OnFailure(const Common::FailureInfo& info) override;

private:
    Common::IFailureListener* m_previous;
    std::vector<Failure> m_failures;  // guarded by the global lock
};

} // namespace RzTest
