// One device of a device list: its drive letters, one character each.
#pragma once

class IUsbDev
{
public:
    IUsbDev() = default;
    IUsbDev(const IUsbDev&) = default;
    IUsbDev(IUsbDev&&) = default;
    IUsbDev& operator=(const IUsbDev&) = default;
    IUsbDev& operator=(IUsbDev&&) = default;

    // A pointer to letter `index` inside the entry; an index not below the
    // count throws std::out_of_range.
    virtual const char* GetLetter(unsigned index) = 0;
    virtual int GetLetterCount() = 0;
    virtual ~IUsbDev() = default;
};
