// The HID bus of the simulated host: the simulated drives that are plugged
// in, and the host's other HID devices (decoys that never answer).
#pragma once

#include "platform/HidBus.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{

class SimHidBus : public HidBus
{
public:
    SimHidBus();
    ~SimHidBus() override;

    EnumStatus listInterfaces(std::vector<std::string>& paths) override;
    HidHandle open(const std::string& path) override;
    bool attributes(HidHandle handle, HidAttributes& out) override;
    IoStatus write(HidHandle handle, const Report& report) override;
    IoStatus read(HidHandle handle, Report& report, unsigned timeoutMs) override;
    void cancel(HidHandle handle) override;
    bool close(HidHandle handle) override;

private:
    struct Device;

    std::shared_ptr<Device> find(HidHandle handle);

    std::mutex mutex_;
    std::map<HidHandle, std::shared_ptr<Device>> handles_;
    HidHandle next_ = 0x100;
};

} // namespace platform
