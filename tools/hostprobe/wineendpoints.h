#pragma once

#include <windows.h>

#include <mmdeviceapi.h>

#include <string>
#include <vector>

// Wine's own audio endpoints as the host sees them, and the two things the host does to
// them: the marks an earlier installation left, and a change of the default output.
namespace HostProbe {

struct Endpoint {
    std::wstring id;
    std::wstring name;
    EDataFlow flow;
    DWORD state;
    bool isDefault;  // for the console role, when listed
};

// Every endpoint in every state, render before capture, by name (Wine's order changes
// from run to run).
std::vector<Endpoint> ListEndpoints();
void PrintEndpoints(const std::vector<Endpoint>& endpoints);

// Writes what an earlier installation leaves on an endpoint: the stream-effect class id in
// its effects store and the marker in its device store, through the policy-config class.
bool MarkEarlierInstallation(const Endpoint& endpoint, const std::wstring& marker, const std::wstring& classId);

// Sees Wine's default-device notifications while it lives, printing them when asked to.
class DefaultChangeWatch {
public:
    explicit DefaultChangeWatch(bool print);
    ~DefaultChangeWatch();
    DefaultChangeWatch(const DefaultChangeWatch&) = delete;
    DefaultChangeWatch& operator=(const DefaultChangeWatch&) = delete;

    // Waits until Wine's notification thread watches the driver's values, so that a later
    // change is told. Leaves the default devices as they were. False when it does not.
    bool WaitUntilWineWatches(const Endpoint& defaultOutput, DWORD waitMilliseconds);

    // Makes the endpoint Wine's default output, as winecfg does (the driver's DefaultOutput
    // value), and waits until Wine has told its clients of both roles, so the module's
    // subscriber has had the console role. False when the value cannot be written or no
    // notification comes within the wait.
    bool ChangeDefaultOutput(const Endpoint& endpoint, DWORD waitMilliseconds);

private:
    class Client;
    Client* m_client;
    IMMDeviceEnumerator* m_enumerator = nullptr;
};

// Forgets the default outputs that the watch set.
void ResetDefaultOutput();

} // namespace HostProbe
