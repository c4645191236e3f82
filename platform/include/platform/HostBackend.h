// How a host backend fills the platform's slots. A backend is one folder and
// one library that implements the services reaching the host's devices
// (`TBM_DEFINE_HOST_SERVICE` in platform/src) and may replace any other. Its
// registration file provides one implementation per line when the library is
// loaded, before any program code runs:
//
//     const platform::HostBackend registration([] {
//         platform::provide<platform::HidBus, SimHidBus>();
//         ...
//     });
//
// A program or test picks its host by linking the backend (see
// platform/README.md); tests may still install() stand-ins over it.
#pragma once

#include "platform/Export.h"

#include <memory>

namespace platform
{

template <class Service, class Implementation> void provide()
{
    Service::provide([] { return std::shared_ptr<Service>(std::make_shared<Implementation>()); });
}

// Runs a backend's registration when its library is loaded.
struct HostBackend
{
    template <class Registration> explicit HostBackend(Registration registration) { registration(); }
};

} // namespace platform
