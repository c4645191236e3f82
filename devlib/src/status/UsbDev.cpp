// A device list entry.
#include "status/UsbDev.h"

UsbDev::UsbDev(std::string letters) : letters_(std::move(letters)) {}

// at() throws std::out_of_range past the count, as callers are told.
const char* UsbDev::GetLetter(unsigned index)
{
    return &letters_.at(index);
}

int UsbDev::GetLetterCount()
{
    return static_cast<int>(letters_.size());
}
