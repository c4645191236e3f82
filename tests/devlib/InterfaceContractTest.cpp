// The binary contract of the device library: the virtual-slot order of the
// exported interfaces, and a shared library that exports its three functions
// and nothing else.
#include "DWVegaExports.h"
#include "IDeviceWrapperLyra.h"
#include "IDeviceWrapperOrion.h"
#include "IDeviceWrapperRigel.h"
#include "IDeviceWrapperVegaFormat.h"
#include "SimWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <set>
#include <string>

namespace
{

// Under the Itanium ABI a pointer to a virtual member holds 1 + the byte
// offset of its slot in the virtual table.
template <typename F> long slotOf(F member)
{
    // Both words are needed to match the size of a member pointer, but slotOf reads ptr alone.
    struct Raw
    {
        std::uintptr_t ptr;
        std::ptrdiff_t adjust;
    };
    static_assert(sizeof(F) == sizeof(Raw), "Itanium member pointers");
    Raw raw;
    std::memcpy(&raw, &member, sizeof raw);
    EXPECT_EQ(raw.ptr & 1, 1u) << "a virtual member";
    // With 8-byte pointers the third slot has ptr = 17, and (17 - 1) / 8 gives 2.
    return static_cast<long>((raw.ptr - 1) / sizeof(void*));
}

// The virtual destructor takes slots 0 and 1 (complete and deleting).
constexpr long kFirst = 2;

TEST(InterfaceContract, DeviceWrapperSlotsKeepTheirOrder)
{
    using W = IDeviceWrapperVega;
    // The position in this array is the rule under test: entry i must sit in slot 2 + i, so
    // WriteHidden is in slot 2 and WriteHiddenChunks, entry 37, in slot 39. An operation put
    // between two others would make callers built against the old order call the wrong one.
    const long slots[] = {
        slotOf(&W::WriteHidden),
        slotOf(&W::ReadHidden),
        slotOf(&W::SetHiddenPassword),
        slotOf(&W::CleanHiddenPassword),
        slotOf(&W::GetWrapperType),
        slotOf(&W::Init),
        slotOf(&W::GetDeviceList),
        slotOf(&W::SetActiveDevice),
        slotOf(&W::GetActiveDevice),
        slotOf(&W::GetPublicMountPoint),
        slotOf(&W::GetSecurityMountPoint),
        slotOf(&W::GetMinPasswordLength),
        slotOf(&W::GetMaxPasswordLength),
        slotOf(&W::SetPassword),
        slotOf(&W::SetMasterPassword),
        slotOf(&W::ChangePassword),
        slotOf(&W::ChangeMasterPassword),
        slotOf(&W::Login),
        slotOf(&W::MPLogin),
        slotOf(&W::MPChangeUP),
        slotOf(&W::Logout),
        slotOf(&W::Reserved22),
        slotOf(&W::Reserved23),
        slotOf(&W::Reserved24),
        slotOf(&W::Reset),
        slotOf(&W::CleanAndSetMasterPassword),
        slotOf(&W::Reserved27),
        slotOf(&W::GetVendorId),
        slotOf(&W::GetProductId),
        slotOf(&W::GetSerial),
        slotOf(&W::GetVendorName),
        slotOf(&W::GetProductName),
        slotOf(&W::Reserved33),
        slotOf(&W::Reserved34),
        slotOf(&W::BurnCdImage),
        slotOf(&W::Reserved36),
        slotOf(&W::EraseHidden),
        slotOf(&W::WriteHiddenChunks),
    };
    // The message counts from 1: i = 21 is operation 22, Reserved22, in slot 23. An inserted
    // method moves those after it, so the first failure marks the place.
    for (long i = 0; i < static_cast<long>(std::size(slots)); ++i)
        EXPECT_EQ(slots[i], kFirst + i) << "operation " << i + 1 << " of the table moved";
}

TEST(InterfaceContract, FormatPartitionFollowsTheModelsSlots)
{
    // The 38 operations checked above fill slots 2 to 39, which leaves slot 40 for the extension.
    // One more virtual method in the base would push it along.
    EXPECT_EQ(slotOf(&IDeviceWrapperVegaFormat::FormatPartition), kFirst + 38);
}

TEST(InterfaceContract, OtherModelsAppendAfterTheSharedSlots)
{
    // Slots 38 and 39 belong to EraseHidden and WriteHiddenChunks in IDeviceWrapperVega, so the
    // same slot means another operation here and a pointer must be used with its own model's
    // interface.
    EXPECT_EQ(slotOf(&IDeviceWrapperLyra::LyraOperation37), kFirst + 36);
    EXPECT_EQ(slotOf(&IDeviceWrapperLyra::LyraOperation38), kFirst + 37);
    EXPECT_EQ(slotOf(&IDeviceWrapperOrion::OrionOperation37), kFirst + 36);
    EXPECT_EQ(slotOf(&IDeviceWrapperOrion::OrionOperation38), kFirst + 37);
    EXPECT_EQ(slotOf(&IDeviceWrapperRigel::RigelOperation37), kFirst + 36);
    EXPECT_EQ(slotOf(&IDeviceWrapperRigel::RigelOperation38), kFirst + 37);
}

TEST(InterfaceContract, StatusAndListSlots)
{
    // Slot 0 is an ordinary method here, so no virtual destructor comes first and kFirst is not
    // added.
    EXPECT_EQ(slotOf(&IDWStatus::IsOk), 0);
    EXPECT_EQ(slotOf(&IDWStatus::GetCode), 1);
    EXPECT_EQ(slotOf(&IDWStatus::GetMessageText), 2);
    EXPECT_EQ(slotOf(&IDWStatus::Release), 3);
    EXPECT_EQ(slotOf(&IDeviceList::Release), 0);
    EXPECT_EQ(slotOf(&IDeviceList::GetDevice), 1);
    EXPECT_EQ(slotOf(&IDeviceList::GetCount), 2);
    EXPECT_EQ(slotOf(&IUsbDev::GetLetter), 0);
    EXPECT_EQ(slotOf(&IUsbDev::GetLetterCount), 1);
}

TEST(InterfaceContract, SharedLibraryExportsExactlyThreeFunctions)
{
    // The -D option reads the dynamic symbol table, and --defined-only leaves out what the library
    // imports. The quotes keep a path with spaces in one piece.
    const std::string command = std::string("nm -D --defined-only '") + DWVEGA_HID_PATH + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe))
    {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const auto space = text.rfind(' ');
        std::string name = space == std::string::npos ? text : text.substr(space + 1);
        // A versioned symbol such as name@@V1 is cut to name; without an @, find gives npos and
        // the whole text stays.
        name = name.substr(0, name.find('@'));
        names.insert(name);
    }
    // popen succeeds even when the shell cannot find nm. That shows only in the exit status, so it
    // is checked before the names.
    ASSERT_EQ(::pclose(pipe), 0) << "nm must run";
    EXPECT_EQ(names, (std::set<std::string>{"CreateIDeviceWrapper", "DestroyIDeviceWrapper", "SetDWLogger"}));
}

TEST(InterfaceContract, LoadedLibraryServesItsExportsAndHidesItsInside)
{
    // The wrapper's drive watcher joins the simulated host: a world of its
    // own keeps it out of the user's.
    tbmtest::SimWorld world;
    void* library = ::dlopen(DWVEGA_HID_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto create = reinterpret_cast<CreateIDeviceWrapperFn>(::dlsym(library, "CreateIDeviceWrapper"));
    auto destroy = reinterpret_cast<DestroyIDeviceWrapperFn>(::dlsym(library, "DestroyIDeviceWrapper"));
    auto setLogger = reinterpret_cast<SetDWLoggerFn>(::dlsym(library, "SetDWLogger"));
    ASSERT_TRUE(create && destroy && setLogger);
    // These are the mangled names of DWLogger::Instance() and VegaMultithread::CallLoop(int,
    // SdkParamList*). They must follow any change of those signatures, or the lookup finds nothing
    // for the wrong reason.
    EXPECT_EQ(::dlsym(library, "_ZN8DWLogger8InstanceEv"), nullptr);
    EXPECT_EQ(::dlsym(library, "_ZN15VegaMultithread8CallLoopEiP12SdkParamList"), nullptr);

    IDeviceWrapper* wrapper = create();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetWrapperType(), 3);
    EXPECT_EQ(wrapper->GetProductId(), 0x6000);
    {
        // The inner block ends the status pointer while the wrapper exists and the library's code
        // is still loaded.
        DWStatusPtr status = wrapper->Reserved22(0, 0);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->IsOk());
    }
    destroy(wrapper);
    setLogger(nullptr, nullptr);
    ::dlclose(library);
}

} // namespace
