// TEMPORARY stand-ins for pieces being built on other branches; replaced when they land.
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointlists.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointtype.h"

namespace Rerezud {

const wchar_t* EndpointListFile(int flow)
{
    return flow == 1 ? L"capture.txt" : L"render.txt";
}

CEndpointLists::CEndpointLists(bool identityFlag) : m_store(std::make_unique<CTextFileStore>()), m_identityFlag(identityFlag)
{
    GetDataFolder(static_cast<CTextFileStore&>(*m_store).Folder());
}

bool CEndpointLists::IsListed(const std::wstring& shortId, int flow)
{
    return m_store->Contains(shortId, EndpointListFile(flow));
}

std::wstring CEndpointLists::GetListedType(const std::wstring& shortId, int flow)
{
    return m_store->GetValue(EndpointListFile(flow), shortId);
}

void CEndpointLists::UpdateLine(const std::wstring& line, int flow)
{
    m_store->UpdateLine(line, EndpointListFile(flow));
}

bool ApplyEndpointType(const wchar_t*, int, const std::wstring&, bool)
{
    return false;
}

bool CDaemonModule::InstallDevice(VendorDetection::VendorCode, std::wstring)
{
    return false;
}

int CDaemonModule::LaunchProduct(EDataFlow, bool, const std::wstring&)
{
    return 0;
}

} // namespace Rerezud
