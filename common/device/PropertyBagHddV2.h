// The drive's settings store: every setting is a property with an index from
// 0 to 143 in a fixed slot of the hidden area, read and written as typed
// values or as text, marked as changed until the management server took it.
#pragma once

#include "HResult.h"
#include "HiddenStreamHddV2.h"
#include "PropertyIndex.h"
#include "SlotTable.h"

#include <cstdint>
#include <string>
#include <vector>

class DeviceWrapper;

class PropertyBagHddV2
{
public:
    // Receives progress texts while the store opens and while it writes.
    using ProgressCallback = void (*)(const wchar_t* text);

    // The store format this program writes: version 4, for 144 properties.
    static constexpr int kVersion = 4;

    PropertyBagHddV2();
    virtual ~PropertyBagHddV2();
    PropertyBagHddV2(const PropertyBagHddV2&) = delete;
    PropertyBagHddV2& operator=(const PropertyBagHddV2&) = delete;

    // Reads the hidden area and checks the format version. A save that the
    // drive's removal cut off does not fail it: the values that cannot be
    // trusted read as not set, and GetRecoveredProperties names them.
    HRESULT Init(DeviceWrapper* wrapper, ProgressCallback progress);
    // The properties that Init reset to not set after a cut-off save, in
    // slot order; empty when nothing was lost. Their changed flags are set,
    // so that a managed drive reports them to the server again.
    const std::vector<int>& GetRecoveredProperties() const { return recovered_; }
    HRESULT VerifyVersion(int expected);
    // 5 to 10 characters, a digit 1 to 9, then ';'.
    static bool IsVersionText(const std::wstring& text);
    // Marks the store usable without reading or checking anything, so that
    // the updater can rewrite a store of an older version.
    void MarkInitialised() { initialised_ = true; }
    bool IsInitialised() const { return initialised_; }
    // Drops every pending change and writes nothing more (the updater, after
    // a conversion the drive did not take).
    void AbandonChanges() { stream_.Abandon(); }
    HRESULT SetAutoFlush(bool on) { return stream_.SetAutoFlush(on); }
    bool IsAutoFlush() const { return stream_.IsAutoFlush(); }
    // Saves that went to the drive since the store was made.
    std::uint64_t GetFlushCount() const { return stream_.GetFlushCount(); }

    // Typed access; size in bytes.
    HRESULT GetProperty(int index, std::uint32_t& size, void* buffer);
    HRESULT SetProperty(int index, std::uint32_t size, const void* data);
    HRESULT GetIntProperty(int index, int& value);
    HRESULT SetIntProperty(int index, int value);

    // Text access: bool, enum and string slots.
    HRESULT GetStringProperty(int index, std::wstring& text);
    HRESULT SetStringProperty(int index, const std::wstring& text);
    HRESULT GetBoolPropertyAsString(int index, std::wstring& text);
    HRESULT SetBoolProperty(int index, const std::wstring& text);
    HRESULT GetEnumText(int index, std::wstring& text);
    HRESULT SetEnumText(int index, const std::wstring& text);
    HRESULT GetListProperty(int index, std::wstring& text) { return GetStringProperty(index, text); }
    // For the access-control lists the data is wide text and the size counts
    // characters; for every other index they are GetProperty/SetProperty.
    HRESULT SetPropertyW(int index, std::uint32_t size, const void* data);
    HRESULT GetPropertyW(int index, std::uint32_t& size, void* buffer);
    // size in characters.
    HRESULT GetStringPropertyW(int index, std::uint32_t& size, wchar_t* buffer);

    // Changed flags.
    HRESULT GetChangedFlag(int index, bool& changed);
    HRESULT SetChangedFlag(int index, bool changed);
    HRESULT ClearChangedFlag(int index) { return SetChangedFlag(index, false); }
    HRESULT ClearChangedFlags(const int* indexes, int count);

    // Sets the whole slot to 0xFF. True when done (or the index has no slot);
    // false before Init or when the flush failed (the deletion then stays
    // pending for the next flush).
    bool DeleteProperty(int index);
    bool DeletePropertyEx(int index, int /*ignored*/) { return DeleteProperty(index); }

    // Whether the local administrator tool set the property (owner table, 122).
    HRESULT IsOwnerTLX(int index, bool& owned);
    HRESULT DumpPropertiesOwner();

    // Writes "<prefix> PropertyBag.App::NAME = value" to the diagnostic log;
    // secret values appear as stars.
    static void LogProperty(const wchar_t* prefix, int index, const std::wstring& value);

private:
    static bool IsChangedFlagExempt(int index);
    // SetChangedFlag without the flush; S_FALSE when there was nothing to write.
    HRESULT StageChangedFlag(int index, bool changed);
    // Writes the flag into the working image without flushing.
    HRESULT WriteChangedFlag(const SlotDescriptor& slot, bool changed);
    HRESULT WriteValue(const SlotDescriptor& slot, std::uint32_t size, const std::uint8_t* data);
    HRESULT FlushIfAuto();
    void Progress(const std::wstring& text) const;
    HRESULT VersionDamaged(const std::wstring& reason);
    void NoteRecovered();

    SlotTable slots_;
    HiddenStreamHddV2 stream_;
    ProgressCallback progress_ = nullptr;
    bool initialised_ = false;
    std::vector<int> recovered_;
};
