// Change notifications of folders: one queue per watcher, one watch per
// folder (not its sub-folders), the events read when the queue's descriptor
// is readable. Tests may install a scripted one.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class TBM_PLATFORM_API DirectoryChanges
{
    TBM_PLATFORM_SERVICE(DirectoryChanges)

public:
    // Event bits, as in an event's mask.
    static constexpr std::uint32_t kAttrib = 0x00000004;
    static constexpr std::uint32_t kCloseWrite = 0x00000008;
    static constexpr std::uint32_t kMovedFrom = 0x00000040;
    static constexpr std::uint32_t kMovedTo = 0x00000080;
    static constexpr std::uint32_t kCreate = 0x00000100;
    static constexpr std::uint32_t kDelete = 0x00000200;
    static constexpr std::uint32_t kDeleteSelf = 0x00000400;
    static constexpr std::uint32_t kMoveSelf = 0x00000800;
    static constexpr std::uint32_t kUnmount = 0x00002000;
    static constexpr std::uint32_t kOverflow = 0x00004000; // the queue lost events; watch -1
    static constexpr std::uint32_t kIgnored = 0x00008000;  // the watch is gone
    static constexpr std::uint32_t kIsDir = 0x40000000;

    struct Event
    {
        int watch = -1;
        std::uint32_t mask = 0;
        std::uint32_t cookie = 0; // pairs a move's two halves
        std::string name;         // the entry, relative to the watched folder; empty for the folder
    };

    class TBM_PLATFORM_API Queue
    {
    public:
        virtual ~Queue();
        // Watches one folder (a host path) for `mask`; the watch id, or -1
        // with lastError(): kPathNotFound, kAccessDenied, or kNotEnoughMemory
        // when the system's watch limit is reached.
        virtual int addWatch(const std::string& folder, std::uint32_t mask) = 0;
        virtual bool removeWatch(int watch) = 0;
        // A descriptor that poll() finds readable while events wait.
        virtual int descriptor() const = 0;
        // Appends the events waiting now; false when the queue is broken.
        virtual bool read(std::vector<Event>& events) = 0;
    };

    virtual ~DirectoryChanges();
    // A new queue, or null with lastError().
    virtual std::unique_ptr<Queue> open() = 0;
};

} // namespace platform
