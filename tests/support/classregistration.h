#pragma once

#include <objbase.h>

namespace RzTest {

// Registers a double's class factory as the class in this process for the registration's
// lifetime (CoRegisterClassObject, multiple use), so that code under test reaches the
// double through CoCreateInstance. A registration is found only in the apartment that
// made it; COM must be initialised on the registering thread.
class ClassRegistration {
public:
    ClassRegistration(REFCLSID clsid, IClassFactory* factory, DWORD context)
        : m_result(CoRegisterClassObject(clsid, factory, context, REGCLS_MULTIPLEUSE, &m_cookie))
    {
    }
    ~ClassRegistration()
    {
        if (SUCCEEDED(m_result))
            CoRevokeClassObject(m_cookie);
    }
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

    HRESULT Result() const { return m_result; }

private:
    DWORD m_cookie = 0;
    HRESULT m_result;
};

} // namespace RzTest
