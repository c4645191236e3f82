// One device of a device list: its drive letters as one narrow string.
#pragma once

#include "IUsbDev.h"

#include <string>

class UsbDev : public IUsbDev
{
public:
    explicit UsbDev(std::string letters = {});

    const char* GetLetter(unsigned index) override;
    int GetLetterCount() override;

private:
    std::string letters_;
};
