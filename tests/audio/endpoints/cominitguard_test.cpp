#include "audio/endpoints/cominitguard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

bool ComInitialised()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return CoGetApartmentType(&type, &qualifier) != CO_E_NOTINITIALIZED;
}

template <typename F>
void OnFreshThread(F f)
{
    std::thread(f).join();
}

} // namespace

TEST(ComInitGuard, UninitialisesOnlyWhatItsInitialisationTook)
{
    OnFreshThread([] {
        {
            ComInitGuard com(CoInitialize(nullptr));
            EXPECT_EQ(S_OK, com.Result());
            EXPECT_TRUE(ComInitialised());
        }
        EXPECT_FALSE(ComInitialised());
    });
    OnFreshThread([] {
        // A nested S_FALSE took a reference too: the outer one is still there after the scope.
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        {
            ComInitGuard com(CoInitialize(nullptr));
            EXPECT_EQ(S_FALSE, com.Result());
        }
        EXPECT_TRUE(ComInitialised());
        CoUninitialize();
        EXPECT_FALSE(ComInitialised());
    });
    OnFreshThread([] {
        // RPC_E_CHANGED_MODE took nothing: uninitialising anyway would end the thread's MTA.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        {
            ComInitGuard com(CoInitialize(nullptr));
            EXPECT_EQ(RPC_E_CHANGED_MODE, com.Result());
        }
        EXPECT_TRUE(ComInitialised());
        CoUninitialize();
    });
}

TEST(ComInitGuard, BalancesWhenTheScopeIsLeftByAnException)
{
    OnFreshThread([] {
        try {
            ComInitGuard com(CoInitialize(nullptr));
            throw std::runtime_error("leave");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(ComInitialised());
    });
}
