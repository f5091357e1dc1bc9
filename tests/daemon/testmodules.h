#pragma once

#include "daemon/alisteningmodule.h"
#include "daemon/amodule.h"
#include "daemon/frameworkids.h"
#include "tests/fakes/daemonhost/daemonhost.h"

#include <guiddef.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace RzTest {

// Distinct ids of the test's own, never the framework's.
inline GUID TestGuid(unsigned long n)
{
    return {0x7E570000ul + n, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, static_cast<unsigned char>(n)}};
}

// A module on the framework whose hooks write "<name>.<hook>" to the journal and return
// what the test sets. Base is Daemon::AModule or Daemon::AListeningModule.
template <class Base>
class TestModuleT : public Base {
public:
    struct Dependency {
        GUID classId;
        GUID interfaceId;
        void** out;
        int flags;
    };
    struct ExtensionCall {
        int getter;  // which GetExtensionN
        int kind;
        intptr_t a;
        intptr_t b;
    };

    TestModuleT(const wchar_t* name, Journal* journal, const wchar_t* description = nullptr)
        : Base(name, description), m_prefix(Narrow(name) + "."), m_journal(journal)
    {
    }

    Daemon::IModule& Module() { return *this; }

    using Base::RegisterInterfaceBase;

    std::vector<Dependency> dependencies;  // registered by EnumDependencies, in order
    int enumResult = 0;
    int initializeResult = 0;
    int startResult = 0;
    const char* enumThrows = nullptr;  // EnumDependencies throws std::runtime_error with it
    intptr_t hook5Result = 0;
    std::vector<intptr_t> hook5Arguments;
    void* extensionResult = nullptr;
    std::vector<ExtensionCall> extensionCalls;

protected:
    int Initialize() override { return Note("Initialize", initializeResult); }
    int Uninitialize() override { return Note("Uninitialize", 0); }
    int Start() override { return Note("Start", startResult); }
    int Stop() override { return Note("Stop", 0); }
    intptr_t Hook5(intptr_t a) override
    {
        hook5Arguments.push_back(a);
        return hook5Result;
    }
    // Kind 1 stays the base's (the listener of a listening module).
    void* GetExtension0(int kind, intptr_t a, intptr_t b) override { return Extension(0, kind, a, b); }
    void* GetExtension2(int kind, intptr_t a, intptr_t b) override { return Extension(2, kind, a, b); }
    void* GetExtension3(int kind, intptr_t a, intptr_t b) override { return Extension(3, kind, a, b); }
    void* GetExtension4(int kind, intptr_t a, intptr_t b) override { return Extension(4, kind, a, b); }
    int EnumDependencies(DependencyEnumTarget* target) override
    {
        Note("EnumDependencies", 0);
        if (enumThrows != nullptr)
            throw std::runtime_error(enumThrows);
        for (const Dependency& d : dependencies)
            target->RegisterDependency(d.classId, d.interfaceId, d.out, d.flags);
        return enumResult;
    }

private:
    int Note(const char* hook, int result)
    {
        if (m_journal != nullptr)
            m_journal->push_back(m_prefix + hook);
        return result;
    }
    void* Extension(int getter, int kind, intptr_t a, intptr_t b)
    {
        extensionCalls.push_back({getter, kind, a, b});
        return extensionResult;
    }

    std::string m_prefix;
    Journal* m_journal;
};

using TestModule = TestModuleT<Daemon::AListeningModule>;
using PlainTestModule = TestModuleT<Daemon::AModule>;

// A module the test depends on, written directly against Daemon::IModule: records each
// request as "<name>.<operation>" and offers the interfaces the test gives it.
class FakeDependency final : public Daemon::IModule {
public:
    FakeDependency(const wchar_t* name, Journal* journal) : m_name(name), m_prefix(Narrow(name) + "."), m_journal(journal) {}

    int initResult = 0;
    int startResult = 0;
    std::vector<std::pair<GUID, void*>> offered;
    std::vector<Common::IInterfaceProvider*> requesters;  // of every request

    void* Destroy(unsigned int) override { return this; }
    void* FindInterface(const GUID& interfaceId) override
    {
        Note("FindInterface");
        if (IsEqualGUID(interfaceId, Daemon::kModuleInterfaceId))
            return static_cast<Daemon::IModule*>(this);
        for (const auto& [id, pointer] : offered)
            if (IsEqualGUID(id, interfaceId))
                return pointer;
        return nullptr;
    }
    void SetHost(IDaemonHost*) override {}
    const wchar_t* GetName() override { return m_name; }
    const wchar_t* GetDescription() override { return m_name; }
    int GetState() override { return 0; }
    int Init(Common::IInterfaceProvider* requester) override { return Request("Init", requester, initResult); }
    void Uninit(Common::IInterfaceProvider* requester) override { Request("Uninit", requester, 0); }
    int Start(Common::IInterfaceProvider* requester) override { return Request("Start", requester, startResult); }
    void Stop(Common::IInterfaceProvider* requester) override { Request("Stop", requester, 0); }
    intptr_t ForwardHook5(intptr_t, intptr_t) override { return 0; }

private:
    void Note(const char* what)
    {
        if (m_journal != nullptr)
            m_journal->push_back(m_prefix + what);
    }
    int Request(const char* what, Common::IInterfaceProvider* requester, int result)
    {
        Note(what);
        requesters.push_back(requester);
        return result;
    }

    const wchar_t* m_name;
    std::string m_prefix;
    Journal* m_journal;
};

// Journal entries that begin with one of the prefixes ("A." ...).
inline Journal Only(const Journal& journal, std::vector<std::string> prefixes)
{
    Journal kept;
    for (const std::string& entry : journal)
        for (const std::string& prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0) {
                kept.push_back(entry);
                break;
            }
    return kept;
}

} // namespace RzTest
