// The simulated host's device tree: the configuration manager's walk and the
// storage queries, answered from the host's current device nodes.
#include "SimDeviceTree.h"

#include "SimHostLookup.h"
#include "platform/SystemErrors.h"
#include "sim/Host.h"

#include <optional>

namespace platform
{

namespace
{

// Answers tree walks and storage queries from the node list that sim::host::deviceTree() hands
// out; the object itself keeps nothing between calls. A node is found by instance through
// findNode, by interface path through nodeOfPath, or, for a drive letter, by way of the host's
// volume and unitOfVolume. These lookups return pointers into the list, so a query must keep its
// tree local for as long as it uses one. Queries that return bool report failure through fail.
// beginWalk and endWalk bracket a walk with the host's beginListing and endListing.
sim::DeviceClass simClass(InterfaceClass cls)
{
    switch (cls)
    {
    case InterfaceClass::UsbDevice:
        return sim::DeviceClass::UsbDevice;
    case InterfaceClass::Disk:
        return sim::DeviceClass::Disk;
    case InterfaceClass::CdRom:
        return sim::DeviceClass::CdRom;
    case InterfaceClass::Floppy:
        return sim::DeviceClass::Floppy;
    case InterfaceClass::Volume:
        return sim::DeviceClass::Volume;
    case InterfaceClass::Hid:
        return sim::DeviceClass::Hid;
    }
    // A value without a case above ends here, and listInterfaces then matches only nodes whose own
    // class is None.
    return sim::DeviceClass::None;
}

// Records the code and returns false, so a query can fail in a single return statement.
bool fail(std::uint32_t code)
{
    setLastError(code);
    return false;
}

// The result points into nodes and dies with that vector; null means no node carries this
// instance.
const sim::DeviceNode* findNode(const std::vector<sim::DeviceNode>& nodes, DevInst dev)
{
    for (const sim::DeviceNode& n : nodes)
        if (n.instance == dev)
            return &n;
    return nullptr;
}

// Nodes without an interface path are passed over, so an empty path matches nothing. Case is
// ignored in the comparison.
const sim::DeviceNode* nodeOfPath(const std::vector<sim::DeviceNode>& nodes, const std::string& path)
{
    for (const sim::DeviceNode& n : nodes)
        if (!n.interfacePath.empty() && simhost::equalNoCase(n.interfacePath, path))
            return &n;
    return nullptr;
}

// The storage unit a "\\\\.\\E:" path opens: the disk or CD-ROM unit under
// the volume (the host's disk for its own volumes).
const sim::DeviceNode* unitOfVolume(const std::vector<sim::DeviceNode>& nodes, const sim::HostVolume& volume)
{
    // Type and number must both match, because disk 0 and CD-ROM 0 share a number. Volume nodes
    // are left out, since one carrying the same pair would be returned in place of its unit.
    for (const sim::DeviceNode& n : nodes)
        if (n.storage && n.interfaceClass != sim::DeviceClass::Volume &&
            n.storageType == volume.storageType && n.deviceNumber == volume.deviceNumber)
            return &n;
    return nullptr;
}

} // namespace

void SimDeviceTree::beginWalk()
{
    sim::host::beginListing();
}

void SimDeviceTree::endWalk()
{
    sim::host::endListing();
}

bool SimDeviceTree::listInterfaces(InterfaceClass cls, std::vector<DeviceInterface>& out)
{
    // The result replaces whatever the caller had in out. A class without nodes still returns
    // true, with an empty list.
    out.clear();
    const sim::DeviceClass wanted = simClass(cls);
    const auto tree = sim::host::deviceTree();
    for (const sim::DeviceNode& n : *tree)
        if (n.interfaceClass == wanted && !n.interfacePath.empty())
            out.push_back(DeviceInterface{n.interfacePath, n.instance});
    return true;
}

DevInst SimDeviceTree::parent(DevInst dev)
{
    const auto tree = sim::host::deviceTree();
    const std::vector<sim::DeviceNode>& nodes = *tree;
    const sim::DeviceNode* n = findNode(nodes, dev);
    // Only an unknown instance sets the last error. A known node's parent is returned as stored,
    // so a kNoDevInst from there leaves the error untouched.
    if (!n)
        setLastError(error::kNotFound);
    return n ? n->parent : kNoDevInst;
}

DevInst SimDeviceTree::firstChild(DevInst dev)
{
    // Without this test, a node whose parent field is kNoDevInst would be returned as the child of
    // no device.
    if (dev == kNoDevInst)
        return kNoDevInst;
    const auto tree = sim::host::deviceTree();
    for (const sim::DeviceNode& n : *tree)
        if (n.parent == dev)
            return n.instance;
    return kNoDevInst;
}

DevInst SimDeviceTree::nextSibling(DevInst dev)
{
    const auto tree = sim::host::deviceTree();
    const std::vector<sim::DeviceNode>& nodes = *tree;
    const sim::DeviceNode* self = findNode(nodes, dev);
    if (!self)
        return kNoDevInst;
    // Siblings come in list order, the order firstChild also uses, so firstChild and repeated
    // calls here visit each child once while the list stays the same. With A under P, B under Q
    // and C under P, the sibling of A is C: B is skipped for its parent. C has none after it and
    // gives kNoDevInst.
    bool seen = false;
    for (const sim::DeviceNode& n : nodes)
    {
        if (&n == self)
            seen = true;
        else if (seen && n.parent == self->parent)
            return n.instance;
    }
    return kNoDevInst;
}

std::string SimDeviceTree::deviceId(DevInst dev)
{
    const auto tree = sim::host::deviceTree();
    const std::vector<sim::DeviceNode>& nodes = *tree;
    const sim::DeviceNode* n = findNode(nodes, dev);
    // An unknown instance gives an empty string and, unlike parent, sets no error.
    return n ? n->deviceId : std::string();
}

bool SimDeviceTree::property(DevInst dev, DeviceProperty prop, std::string& out)
{
    const auto tree = sim::host::deviceTree();
    const std::vector<sim::DeviceNode>& nodes = *tree;
    const sim::DeviceNode* n = findNode(nodes, dev);
    if (!n)
        return fail(error::kNotFound);
    const std::string* value = nullptr;
    switch (prop)
    {
    case DeviceProperty::Description:
        value = &n->description;
        break;
    case DeviceProperty::FriendlyName:
        value = &n->friendlyName;
        break;
    case DeviceProperty::LocationInformation:
        value = &n->location;
        break;
    case DeviceProperty::PhysicalDeviceObjectName:
        value = &n->physicalDeviceObjectName;
        break;
    case DeviceProperty::SetupClassGuid:
        value = &n->setupClassGuid;
        break;
    }
    // An empty text counts as a missing property and fails with the same code as an unknown node.
    // out is written only after this test.
    if (!value || value->empty())
        return fail(error::kNotFound);
    out = *value;
    return true;
}

bool SimDeviceTree::storageDeviceNumber(const std::string& devicePath, StorageDeviceNumber& out)
{
    std::string rest;
    // letterOf also accepts a plain "E:" and the "\\?\" prefix, so the second test narrows this
    // branch to "\\.\" paths. "\\.\E:" gives E and an empty rest; a backslash behind the colon
    // would stay in rest and make the query fail below.
    if (const char letter = simhost::letterOf(devicePath, &rest);
        letter && devicePath.rfind("\\\\.\\", 0) == 0)
    {
        const auto volume = simhost::volumeByLetter(letter);
        if (!volume || !rest.empty())
            return fail(error::kFileNotFound);
        out.deviceType = volume->storageType;
        out.deviceNumber = volume->deviceNumber;
        out.partitionNumber = volume->partitionNumber;
        return true;
    }
    // Any other text has to equal a node's interface path, apart from case.
    const auto tree = sim::host::deviceTree();
    const std::vector<sim::DeviceNode>& nodes = *tree;
    const sim::DeviceNode* n = nodeOfPath(nodes, devicePath);
    if (!n)
        return fail(error::kFileNotFound);
    // A path that exists but is no storage is told apart from an unknown one by its error code.
    if (!n->storage)
        return fail(error::kNotSupported);
    out.deviceType = n->storageType;
    out.deviceNumber = n->deviceNumber;
    out.partitionNumber = n->partitionNumber;
    return true;
}

bool SimDeviceTree::storageDescriptor(const std::string& devicePath, StorageDescriptor& out)
{
    const auto tree = sim::host::deviceTree();
    const std::vector<sim::DeviceNode>& nodes = *tree;
    const sim::DeviceNode* n = nullptr;
    std::string rest;
    if (const char letter = simhost::letterOf(devicePath, &rest);
        letter && devicePath.rfind("\\\\.\\", 0) == 0)
    {
        const auto volume = simhost::volumeByLetter(letter);
        if (!volume || !rest.empty())
            return fail(error::kFileNotFound);
        // May be null when no unit matches; the shared test after the branches turns that into
        // kNotSupported.
        n = unitOfVolume(nodes, *volume);
    }
    else
    {
        n = nodeOfPath(nodes, devicePath);
        if (!n)
            return fail(error::kFileNotFound);
        // The descriptor of a volume is read from its parent node, which may be missing and is
        // therefore tested again below.
        if (n->interfaceClass == sim::DeviceClass::Volume)
            n = findNode(nodes, n->parent);
    }
    // Both branches meet here. A unit without a vendor text counts as having no descriptor, and
    // out stays unchanged.
    if (!n || !n->storage || n->vendor.empty())
        return fail(error::kNotSupported);
    out.vendor = n->vendor;
    out.product = n->product;
    out.revision = n->revision;
    out.serial = n->serial;
    return true;
}

} // namespace platform
