#pragma once

// A fake Windows audio stack for tests: one in-process model of the machine's audio
// endpoints, reached by the code under test only through CoCreateInstance.
//
// Set-up. A FakeAudio::Machine (or the fixture FakeAudio::Test, whose member is `audio`)
// initialises COM on the test's thread and registers the MMDevice enumerator class and the
// policy-configuration class there with CoRegisterClassObject for its lifetime:
//
//     class MyTest : public FakeAudio::Test {};
//     TEST_F(MyTest, Something)
//     {
//         audio.AddEndpoint(L"{0.0.0.00000000}.{a}", eRender).FormFactor(1).DefaultForAllRoles();
//         audio.AddEndpoint(L"{0.0.0.00000000}.{b}", eRender);
//         audio.Fail(FakeAudio::Op::OpenPropertyStore, E_ACCESSDENIED, {.endpoint = L"{0.0.0.00000000}.{b}"});
//         ... code under test ...
//     }
//
// Model. Endpoints have an id, a data flow, a state (DEVICE_STATE_*), a device store (what
// IMMDevice::OpenPropertyStore shows and what IPolicyConfig reaches with its store flag
// FALSE), an effects store (flag TRUE), a visibility, and defaults per flow and role. Values
// are FakeAudio::Value (any PROPVARIANT; Value::UInt, Text, Bool, TextVector...). Reads see
// the model as it is at the time of the read.
//
// What the code did. Every IPolicyConfig write and visibility change is journalled in
// order: Changes() or ChangeTexts() ("<id> fx {FMTID},5 = text \"...\"", "<id> visible
// false"). Calls(op) counts the calls of each operation, failed ones included. Writes that
// the test makes through the machine are not journalled.
//
// Faults. Fail(op, hr, filter, times) makes the next `times` matching calls (kAlways: all)
// return hr; FailOnce is times 1. The filter limits a fault to one endpoint and/or key.
//
// Notifications. Fire*(..., delivery) calls every registered IMMNotificationClient, on the
// caller's thread, on the machine's MTA notification thread (waiting for it), or queued for
// that thread (WaitForDeliveries waits). Fire* never changes the model: a test that unplugs
// an endpoint sets the state and fires the event. Unregistering waits for callbacks running
// on other threads, so no callback runs after unregistration returned.
//
// Reference counts. Every fake object counts its references. Problems() lists objects still
// referenced, releases below zero, calls after the last release, non-empty PROPVARIANTs
// handed in to be filled, unused IPolicyConfig slots called and clients left registered;
// the fixture fails the test on any of them.
//
// Threads. Class objects are found only in the apartment that registered them: the test's
// thread and the notification thread (the MTA, so every MTA thread) are registered. Code
// under test that runs on an STA thread of the test's own needs a
// Machine::ThreadRegistration on that thread, ended before the machine is. Threads that
// the code under test creates and puts into an STA of their own do not see the fake.
// The machine does not AddRef registered notification clients (nor does Windows).
//
// Not modelled: audio clients (IMMDevice::Activate answers E_NOINTERFACE), writes through
// IPropertyStore (opening for writing is refused), notifications caused by writes or model
// changes (Windows sends OnPropertyValueChanged after a policy write; tests fire events
// themselves), endpoint ids compared without regard to case (ids match exactly), the
// enumeration order of Windows (the fake enumerates in the order endpoints were added), the
// rights needed for policy writes, and Windows' checks of the values it stores.

#include "tests/fakes/audio/machine.h"
#include "tests/fakes/audio/value.h"
