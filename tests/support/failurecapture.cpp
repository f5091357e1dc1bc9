#include "tests/support/failurecapture.h"

#include "common/globallock.h"

namespace RzTest {

FailureCapture::FailureCapture() : m_previous(Common::SetFailureListener(this)) {}

FailureCapture::~FailureCapture()
{
    Common::SetFailureListener(m_previous);
}

std::vector<FailureCapture::Failure> FailureCapture::Failures() const
{
    Common::CGlobalLock lock;
    return m_failures;
}

void FailureCapture::Clear()
{
    Common::CGlobalLock lock;
    m_failures.clear();
}

void FailureCapture::OnFailure(const Common::FailureInfo& info)
{
    m_failures.push_back({info.kind, info.hr, info.file, info.line, info.function, info.threadId});
}

} // namespace RzTest
