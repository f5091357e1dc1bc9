#include "daemon/amodule.h"

#include "common/errorcodes.h"
#include "common/guid.h"
#include "common/log.h"
#include "common/report.h"
#include "daemon/frameworkids.h"
#include "daemon/hostprocessname.h"

#include <cwchar>
#include <exception>

namespace Daemon {
namespace {

// A GUID as the traces and reports print it.
struct GuidText {
    wchar_t text[Common::GUID::kTextSize];

    explicit GuidText(const ::GUID& guid)
    {
        if (Common::GUID::ToString(guid, text, Common::GUID::kTextSize) != 0)
            std::wcscpy(text, L"[unkwnon class ID]");
    }
};

bool IsOptional(const DependencyRecord& record)
{
    return (record.flags & kDependencyOptional) != 0;
}

} // namespace

AModule::AModule(const wchar_t* name, const wchar_t* description)
    : m_name(name), m_description(description != nullptr ? description : name)
{
    RegisterInterfaceBase(kModuleInterfaceId, Self());
}

AModule::~AModule() = default;

void* AModule::Destroy(unsigned int)
{
    return Self();
}

void AModule::SetHost(IDaemonHost* host)
{
    m_host = host;
}

const wchar_t* AModule::GetName()
{
    return m_name;
}

const wchar_t* AModule::GetDescription()
{
    return m_description;
}

int AModule::GetState()
{
    if (m_startCount > 0)
        return static_cast<int>(ModuleState::Started);
    if (m_initCount > 0)
        return static_cast<int>(ModuleState::Initialized);
    return static_cast<int>(ModuleState::NotInitialized);
}

int AModule::Init(Common::IInterfaceProvider* requester)
{
    LogRequest(L"Init", requester);
    if (m_initCount != 0) {
        ++m_initCount;
        return Common::NoError;
    }
    int rc = LoadDependencies();
    if (rc != Common::NoError)
        return rc;
    rc = InitDependencies();
    if (rc != Common::NoError) {
        ForgetDependencies();
        return rc;
    }
    rc = Hooks().Initialize();
    if (rc != Common::NoError) {
        UninitDependencies();
        ForgetDependencies();
        return rc;
    }
    // The host hears of the change while the count still reads 0.
    NotifyHost();
    ++m_initCount;
    return Common::NoError;
}

void AModule::Uninit(Common::IInterfaceProvider* requester)
{
    LogRequest(L"Uninit", requester);
    if (m_initCount == 0) {
        Common::ReportError("Daemon::AModule::Uninit", Common::InvalidOperation,
                            L"Uninit request on module %s ignored: the module is not initialized", m_name);
        return;
    }
    if (--m_initCount != 0)
        return;
    Hooks().Uninitialize();
    UninitDependencies();
    ForgetDependencies();
    NotifyHost();
}

int AModule::Start(Common::IInterfaceProvider* requester)
{
    LogRequest(L"Start", requester);
    if (m_startCount != 0) {
        ++m_startCount;
        return Common::NoError;
    }
    for (size_t i = 0; i < m_dependencies.size(); ++i) {
        int rc = m_dependencies[i].module->Start(Self());
        if (rc != Common::NoError) {
            for (size_t j = i; j-- > 0;)
                m_dependencies[j].module->Stop(Self());
            return rc;
        }
    }
    int rc = Hooks().Start();
    if (rc != Common::NoError) {
        StopDependencies();
        return rc;
    }
    ++m_startCount;
    NotifyHost();
    return Common::NoError;
}

void AModule::Stop(Common::IInterfaceProvider* requester)
{
    LogRequest(L"Stop", requester);
    if (m_startCount == 0) {
        Common::ReportError("Daemon::AModule::Stop", Common::InvalidOperation,
                            L"Stop request on module %s ignored: the module is not started", m_name);
        return;
    }
    if (--m_startCount != 0)
        return;
    Hooks().Stop();
    StopDependencies();
    NotifyHost();
}

intptr_t AModule::ForwardHook5(intptr_t, intptr_t b)
{
    return Hooks().Hook5(b);
}

void* AModule::GetExtension(int kind, intptr_t a, intptr_t b)
{
    switch (kind) {
    case 0: return Hooks().GetExtension0(kind, a, b);
    case 1: return Hooks().GetExtension1(kind, a, b);
    case 2: return Hooks().GetExtension2(kind, a, b);
    case 3: return Hooks().GetExtension3(kind, a, b);
    case 4: return Hooks().GetExtension4(kind, a, b);
    default:
        Common::ReportError("Daemon::AModule::GetExtension", Common::InvalidParameter,
                            L"Asking for unknown extension %d", kind);
        return nullptr;
    }
}

int AModule::Initialize() { return Common::NoError; }
int AModule::Uninitialize() { return Common::NoError; }
int AModule::Start() { return Common::NoError; }
int AModule::Stop() { return Common::NoError; }
intptr_t AModule::Hook5(intptr_t) { return 0; }
void* AModule::GetExtension0(int, intptr_t, intptr_t) { return nullptr; }
void* AModule::GetExtension1(int, intptr_t, intptr_t) { return nullptr; }
void* AModule::GetExtension2(int, intptr_t, intptr_t) { return nullptr; }
void* AModule::GetExtension3(int, intptr_t, intptr_t) { return nullptr; }
void* AModule::GetExtension4(int, intptr_t, intptr_t) { return nullptr; }
int AModule::EnumDependencies(DependencyEnumTarget*) { return Common::NoError; }

int AModule::LoadDependencies()
{
    if ((m_flags & kDependenciesLoaded) != 0)
        return Common::NoError;
    try {
        DependencyEnumTarget target;
        int rc = Hooks().EnumDependencies(&target);
        if (rc != Common::NoError)
            return rc;
        std::vector<DependencyRecord> found;
        found.reserve(target.Records().size());
        for (DependencyRecord& record : target.Records()) {
            // Without a host no module can be found.
            record.module = m_host != nullptr ? m_host->FindModule(record.classId) : nullptr;
            if (record.module != nullptr) {
                found.push_back(record);
                continue;
            }
            GuidText classId(record.classId);
            if (!IsOptional(record))
                return Common::ReportError("Daemon::AModule::LoadDependencies", Common::NotFound,
                                           L"Module %s requires dependent module %s, which was not found in the "
                                           L"daemon. Update your daemon module list accordingly.",
                                           m_name, classId.text);
            Common::LogW(3, "Torvane", L"Optional dependency %s not found for module %s", classId.text, m_name);
        }
        m_dependencies = std::move(found);
        m_flags |= kDependenciesLoaded;
        return Common::NoError;
    } catch (const std::exception& e) {
        return Common::ReportError("Daemon::AModule::LoadDependencies", Common::StlException, L"STL exception: %S",
                                   e.what());
    }
}

int AModule::InitDependencies()
{
    for (size_t i = 0; i < m_dependencies.size();) {
        int rc = m_dependencies[i].module->Init(Self());
        if (rc == Common::NoError) {
            ++i;
            continue;
        }
        if (IsOptional(m_dependencies[i])) {
            m_dependencies.erase(m_dependencies.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        for (size_t j = i; j-- > 0;)
            m_dependencies[j].module->Uninit(Self());
        return rc;
    }
    for (DependencyRecord& record : m_dependencies) {
        if (record.out == nullptr)
            continue;
        if (void* found = record.module->FindInterface(record.interfaceId)) {
            *record.out = found;
            continue;
        }
        GuidText interfaceId(record.interfaceId);
        const wchar_t* dependencyName = record.module->GetName();
        if (IsOptional(record)) {
            *record.out = nullptr;
            Common::LogW(3, "Torvane", L"Optional interface %s not found in daemon module %s for module %s.",
                         interfaceId.text, dependencyName, m_name);
            continue;
        }
        UninitDependencies();
        return Common::ReportError("Daemon::AModule::InitDependencies", Common::NotFound,
                                   L"Module %s requires interface %s, which was not found in daemon module %s.",
                                   m_name, interfaceId.text, dependencyName);
    }
    return Common::NoError;
}

void AModule::StopDependencies()
{
    for (size_t i = m_dependencies.size(); i-- > 0;)
        m_dependencies[i].module->Stop(Self());
}

void AModule::UninitDependencies()
{
    for (size_t i = m_dependencies.size(); i-- > 0;) {
        DependencyRecord& record = m_dependencies[i];
        if (record.out != nullptr)
            *record.out = nullptr;
        record.module->Uninit(Self());
    }
}

void AModule::ForgetDependencies()
{
    m_dependencies.clear();
    m_flags &= ~kDependenciesLoaded;
}

void AModule::NotifyHost()
{
    if (m_host != nullptr)
        m_host->OnModuleStateChanged();
}

void AModule::LogRequest(const wchar_t* verb, Common::IInterfaceProvider* requester)
{
    const wchar_t* requesterName = L"unknown object";
    if (requester != nullptr) {
        if (auto* module = static_cast<IModule*>(requester->FindInterface(kModuleInterfaceId)))
            requesterName = module->GetName();
        else if (requester->FindInterface(kDaemonManagerId) != nullptr)
            requesterName = L"daemon manager";
    }
    Common::LogW(4, "Torvane", L"%s: %s request on module %s (0x%p) from %s (0x%p)", GetHostProcessName(), verb,
                 m_name, static_cast<void*>(Self()), requesterName, static_cast<void*>(requester));
}

} // namespace Daemon
