#include "daemon/dependency.h"

#include "common/report.h"

#include <exception>

void* DependencyEnumTarget::Destroy(unsigned int)
{
    return this;
}

int DependencyEnumTarget::RegisterDependency(const GUID& classId, const GUID& interfaceId, void** out, int flags)
{
    try {
        m_records.push_back({classId, nullptr, out != nullptr ? interfaceId : GUID{}, out, flags});
        return Common::NoError;
    } catch (const std::exception& e) {
        return Common::ReportError("DependencyEnumTarget::RegisterDependency", Common::StlException,
                                   L"STL exception: %S", e.what());
    }
}
