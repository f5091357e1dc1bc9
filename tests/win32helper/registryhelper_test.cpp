#include "win32helper/registryhelper.h"

#include "common/format.h"
#include "common/uniqueresource.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Win32Helper;

namespace {

// A key of this process's own below HKCU, cleared before and removed after each test. It
// has no parent shared with other processes: one that removed such a parent could do so
// between another's opening it and creating its key there (ERROR_KEY_DELETED).
class RegistryHelperTest : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t path[128];
        Common::FormatBounded(path, 128, L"Software\\RerezudRegistryHelperTest-%lu", GetCurrentProcessId());
        m_path = path;
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        DWORD disposition = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, m_key.Put(), &disposition));
        ASSERT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition) << "a key of an earlier run is still there";
        const BYTE twenty[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_key.Get(), L"Twenty", 0, REG_BINARY, twenty, sizeof(twenty)));
        const wchar_t text[] = L"not binary";
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_key.Get(), L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                                sizeof(text)));
        HKEY child = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(m_key.Get(), L"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &child, nullptr));
        RegCloseKey(child);
    }
    void TearDown() override
    {
        m_key.Reset();
        EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str()));
    }

    // An open key to "Child", with a binary value "One", that has since been deleted.
    Common::UniqueHkey DeletedChild()
    {
        Common::UniqueHkey child;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key.Get(), L"Child", 0, KEY_ALL_ACCESS, child.Put()));
        const BYTE one = 1;
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(child.Get(), L"One", 0, REG_BINARY, &one, 1));
        EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key.Get(), L"Child"));
        return child;
    }

    std::wstring m_path;
    Common::UniqueHkey m_key;
};

} // namespace

TEST_F(RegistryHelperTest, OpensAnExistingSubKey)
{
    RzTest::LogCapture log;
    Common::UniqueHkey key;
    bool notFound = true;
    EXPECT_EQ(0, RegistryHelper::TryOpenSubKey(HKEY_CURRENT_USER, (m_path + L"\\Child").c_str(), key.Put(), notFound));
    EXPECT_FALSE(notFound);
    EXPECT_TRUE(key.IsValid());
    Common::UniqueHkey again;
    EXPECT_EQ(0, RegistryHelper::OpenSubKey(m_key.Get(), L"Child", again.Put()));
    EXPECT_TRUE(again.IsValid());
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(RegistryHelperTest, MissingSubKeyIsNotFoundForTryAndErrorForOpen)
{
    // Below a key that has been deleted, the open fails with ERROR_KEY_DELETED.
    const Common::UniqueHkey deleted = DeletedChild();
    const struct {
        HKEY parent;
        const wchar_t* subKey;
    } cases[] = {{m_key.Get(), L"Missing\\Deeper"}, {deleted.Get(), L"Grand"}};
    for (const auto& c : cases) {
        RzTest::LogCapture log;
        HKEY key = reinterpret_cast<HKEY>(1);
        bool notFound = false;
        EXPECT_EQ(0, RegistryHelper::TryOpenSubKey(c.parent, c.subKey, &key, notFound)) << c.subKey;
        EXPECT_TRUE(notFound) << c.subKey;
        EXPECT_EQ(nullptr, key);
        EXPECT_TRUE(log.Texts().empty()) << c.subKey;

        EXPECT_EQ(14, RegistryHelper::OpenSubKey(c.parent, c.subKey, &key)) << c.subKey;
        EXPECT_EQ(nullptr, key);
        ASSERT_EQ(1u, log.Texts().size()) << c.subKey;
        EXPECT_EQ(std::wstring(L"Error 14 in function Win32Helper::RegistryHelper::OpenSubKey: ") + c.subKey,
                  log.Texts()[0]);
    }
}

TEST_F(RegistryHelperTest, OtherOpenFailureIsLoggedAndReportedAsFive)
{
    RzTest::LogCapture log(4);
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x5678));
    HKEY key = nullptr;
    bool notFound = true;
    EXPECT_EQ(5, RegistryHelper::TryOpenSubKey(bogus, L"Any\\Path", &key, notFound));
    EXPECT_FALSE(notFound);
    EXPECT_EQ(5, RegistryHelper::OpenSubKey(bogus, L"Any\\Path", &key));
    const auto texts = log.Texts();
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ(L"Win32Helper::RegistryHelper::TryOpenSubKeyError 6 Any\\Path", texts[0]);
    EXPECT_EQ(L"Error 5 (cannot open resource) in function Win32Helper::RegistryHelper::TryOpenSubKey", texts[1]);
    EXPECT_EQ(texts[0], texts[2]);
    EXPECT_EQ(texts[1], texts[3]);
}

TEST_F(RegistryHelperTest, ReadsABinaryValueAndItsSize)
{
    RzTest::LogCapture log;
    BYTE buffer[32] = {};
    uint64_t size = 0xFFFFFFFF00000000ull | sizeof(buffer);  // only the low 32 bits are read
    bool notFound = true;
    EXPECT_EQ(0, RegistryHelper::TryGetBinaryValue(m_key.Get(), L"Twenty", buffer, &size, &notFound));
    EXPECT_EQ(20u, size);
    EXPECT_FALSE(notFound);
    EXPECT_EQ(20, buffer[19]);
    EXPECT_EQ(0, buffer[20]);
    size = sizeof(buffer);
    EXPECT_EQ(0, RegistryHelper::TryGetBinaryValue(m_key.Get(), L"Twenty", buffer, &size, nullptr));
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(RegistryHelperTest, ValueReadErrorsAreReportedWithTheirCodes)
{
    const struct {
        const wchar_t* value;
        uint64_t bufferSize;
        int code;
        uint64_t sizeAfter;
        const wchar_t* report;
    } cases[] = {
        {L"Twenty", 16, 10, 20,
         L"Error 10 (argument is out of bounds) in function Win32Helper::RegistryHelper::TryGetBinaryValue"},
        {L"Text", 64, 11, 64, L"Error 11 (invalid parameter) in function Win32Helper::RegistryHelper::TryGetBinaryValue"},
        {L"Text", 2, 11, 2, L"Error 11 (invalid parameter) in function Win32Helper::RegistryHelper::TryGetBinaryValue"},
    };
    for (const auto& c : cases) {
        RzTest::LogCapture log;
        BYTE buffer[64];
        uint64_t size = c.bufferSize;
        bool notFound = true;
        EXPECT_EQ(c.code, RegistryHelper::TryGetBinaryValue(m_key.Get(), c.value, buffer, &size, &notFound)) << c.value;
        EXPECT_EQ(c.sizeAfter, size) << c.value;
        EXPECT_TRUE(notFound) << c.value;  // only a read or a miss writes it
        ASSERT_EQ(1u, log.Texts().size()) << c.value;
        EXPECT_EQ(c.report, log.Texts()[0]);
    }
}

TEST_F(RegistryHelperTest, MissingValueIsNotFoundAndTouchesNothing)
{
    RzTest::LogCapture log;
    BYTE buffer[4] = {7, 7, 7, 7};
    uint64_t size = sizeof(buffer);
    bool notFound = false;
    EXPECT_EQ(0, RegistryHelper::TryGetBinaryValue(m_key.Get(), L"Missing", buffer, &size, &notFound));
    EXPECT_TRUE(notFound);
    EXPECT_EQ(4u, size);
    EXPECT_EQ(7, buffer[0]);
    EXPECT_EQ(0, RegistryHelper::TryGetBinaryValue(m_key.Get(), L"Missing", buffer, &size, nullptr));
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(RegistryHelperTest, ReadsFromADeletedOrInvalidKeyFail)
{
    RzTest::LogCapture log;
    BYTE buffer[32];
    uint64_t size = sizeof(buffer);
    EXPECT_EQ(11, RegistryHelper::TryGetBinaryValue(nullptr, L"Twenty", buffer, &size, nullptr));

    EXPECT_EQ(16, RegistryHelper::TryGetBinaryValue(DeletedChild().Get(), L"One", buffer, &size, nullptr));

    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x5678));
    EXPECT_NE(0, RegistryHelper::TryGetBinaryValue(bogus, L"Twenty", buffer, &size, nullptr));
    const auto texts = log.Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ(L"Error 11 (invalid parameter) in function Win32Helper::RegistryHelper::TryGetBinaryValue", texts[0]);
    EXPECT_EQ(L"Error 16 (unavailable resource, function or feature) in function "
              L"Win32Helper::RegistryHelper::TryGetBinaryValue",
              texts[1]);
    EXPECT_EQ(0u, texts[2].find(L"Error 2 in function Win32Helper::RegistryHelper::TryGetBinaryValue: "
                                L"RegQueryValueExW raised error 6"));
}
