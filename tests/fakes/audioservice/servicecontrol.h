#pragma once

#include "common/uniqueresource.h"

#include <windows.h>

namespace RzTest {

// The prefix's "Audiosrv" service as tests make it: the service program
// rz_fake_audioservice.exe beside the test program, registered for one test. Tests that
// hold one take the scm-audiosrv lock. A service left by an earlier run is removed first.
class AudioServiceControl {
public:
    AudioServiceControl();
    // Stops and removes the service.
    ~AudioServiceControl();
    AudioServiceControl(const AudioServiceControl&) = delete;
    AudioServiceControl& operator=(const AudioServiceControl&) = delete;

    // Registers the service, stopped, on demand start. Fails the test when it cannot.
    void Install();
    void Start();
    void Stop();
    // Waits for the state, up to the bound only a hang reaches; fails the test otherwise.
    void WaitFor(DWORD state);
    // Stops and deletes the service when there is one; fails the test unless it is gone.
    void Remove();
    SC_HANDLE Service() const { return m_service.Get(); }

private:
    Common::UniqueScHandle m_manager;
    Common::UniqueScHandle m_service;
};

} // namespace RzTest
