// Status objects and their accumulation rule, device lists, and the answers
// of the wrapper's identity and reserved operations.
#include "DWStatusCodes.h"
#include "DWVegaExports.h"
#include "IDeviceWrapperVega.h"
#include "status/DWStatus.h"
#include "status/DeviceList.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// Each merge puts its text in front of what is there, with a newline between: A, then B over A,
// then C over B over A. The code is not accumulated; it is the one merged last.
TEST(DWStatus, MergesReadNewestFirstAndCarryTheLastCode)
{
    udw::DWStatus result;
    EXPECT_TRUE(result.IsOk());
    EXPECT_STREQ(result.GetMessageText(), "");
    result.Merge(udw::makeStatus(UDW_E_READ_HIDDEN, "A"));
    result.Merge(udw::makeStatus(UDW_E_LOGIN, "B"));
    result.Merge(udw::makeStatus(UDW_E_WRONG_PASSWORD, "C"));
    EXPECT_STREQ(result.GetMessageText(), "C\nB\nA");
    EXPECT_EQ(result.GetCode(), UDW_E_WRONG_PASSWORD);
    EXPECT_FALSE(result.IsOk());

    result.Merge(udw::makeStatus(UDW_E_LOGOUT, ""));
    EXPECT_STREQ(result.GetMessageText(), "C\nB\nA") << "an empty message changes no text";
    EXPECT_EQ(result.GetCode(), UDW_E_LOGOUT) << "but still the code";

    // Merging a success resets the code but keeps the collected text, so a status can be OK and
    // still carry messages. Callers have to decide by IsOk, not by an empty text.
    result.Merge(udw::makeStatus());
    EXPECT_TRUE(result.IsOk()) << "a merged success is assigned";
    EXPECT_STREQ(result.GetMessageText(), "C\nB\nA");

    // A null status and a null message are both ignored, so the OK from the merge above stands.
    result.Assign(nullptr);
    result.AddMessage(nullptr);
    EXPECT_TRUE(result.IsOk());
}

TEST(DWStatusPtr, OwnsAndReleasesOnce)
{
    // Static because a member function of a local struct cannot use the automatic variables of the
    // function around it.
    static int released = 0;
    struct Counting : udw::DWStatus
    {
        void Release() override
        {
            ++released;
            delete this;
        }
    };
    {
        // The inner block ends before the count is read. Ownership moves from a to b to c, so of
        // the three destructors only c's has an object to release; a release by an emptied pointer
        // would make the count more than 1.
        DWStatusPtr a(new Counting);
        DWStatusPtr b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_TRUE(b);
        DWStatusPtr c;
        c = std::move(b);
    }
    EXPECT_EQ(released, 1);
}

// One entry is one device and its string holds that device's letters, so EF is a device with two.
// An index past the end is answered in two ways: GetDevice returns null, GetLetter throws.
TEST(DeviceList, IndexesAndLetters)
{
    auto* list = new DeviceList;
    list->Add("EF");
    list->Add("G");
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetDevice(2), nullptr);
    IUsbDev* first = list->GetDevice(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLetterCount(), 2);
    EXPECT_EQ(*first->GetLetter(1), 'F');
    EXPECT_THROW(first->GetLetter(2), std::out_of_range);
    // The list is ended by its own Release and not by delete.
    list->Release();
}

TEST(DeviceWrapper, IdentityAndReservedOperations)
{
    DestroyIDeviceWrapper(nullptr);
    IDeviceWrapper* wrapper = CreateIDeviceWrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetWrapperType(), 3);
    EXPECT_EQ(wrapper->GetVendorId(), 0x1E1D);
    EXPECT_EQ(wrapper->GetProductId(), 0x6000);
    EXPECT_STREQ(wrapper->GetVendorName(), "Tovarel");
    EXPECT_STREQ(wrapper->GetProductName(), "Bastyn HDD");
    EXPECT_EQ(wrapper->GetMinPasswordLength(), 1);
    EXPECT_EQ(wrapper->GetMaxPasswordLength(), 127);
    EXPECT_EQ(wrapper->Reserved27(), 0u);
    EXPECT_FALSE(wrapper->Reserved23(1));
    EXPECT_FALSE(wrapper->Reserved24(1));
    EXPECT_FALSE(wrapper->Reserved36(1));
    // The reserved operations that return a status give a real object saying OK, never null, so
    // callers can use the result without a check. These statuses are released at the end of the
    // test, after the wrapper is destroyed, so they must not depend on it.
    DWStatusPtr successes[] = {wrapper->Reserved22(1, 2), wrapper->Reserved33(1), wrapper->Reserved34(1),
                               wrapper->SetHiddenPassword(1, 2, 3)};
    for (const DWStatusPtr& s : successes)
    {
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->IsOk());
    }
    // Zero means that no device has been looked for yet.
    EXPECT_EQ(wrapper->GetActiveDevice(), 0);
    // Filled beforehand, so a write to the buffer on the failing path would show.
    char mount[3] = {'x', 'y', 'z'};
    int length = 0;
    DWStatusPtr s = wrapper->GetPublicMountPoint(mount, &length);
    EXPECT_EQ(s->GetCode(), UDW_E_CD_PARTITION_NOT_FOUND);
    EXPECT_STREQ(s->GetMessageText(), "DWVega: GetPublicMountPoint: no active device");
    EXPECT_EQ(mount[0], 'x');
    DestroyIDeviceWrapper(wrapper);
}

TEST(DWStatusCodes, NamesOfTheTable)
{
    EXPECT_STREQ(DWStatusCodeName(0), "UDW_OK");
    // The name is compared exactly as the table spells it, doubled letter included. Valid codes
    // run from 0 to 28, and a number on either side gives null.
    EXPECT_STREQ(DWStatusCodeName(8), "UDW_E_FORMATTIING");
    EXPECT_STREQ(DWStatusCodeName(28), "UDW_E_WRITE_LOCK_BTN");
    EXPECT_EQ(DWStatusCodeName(29), nullptr);
    EXPECT_EQ(DWStatusCodeName(-1), nullptr);
}

} // namespace
