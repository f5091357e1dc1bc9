#include "audio/endpoints/currentmodule.h"

#include <gtest/gtest.h>

TEST(GetCurrentModule, IsTheModuleThatHoldsTheCode)
{
    // Linked into this program, so the loader's handle for it is the program's own.
    EXPECT_EQ(GetModuleHandleW(nullptr), GetCurrentModule());
}
