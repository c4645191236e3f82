// The engine library over libclamav: one compiled engine shared by every
// instance, one report per scanned file, and the answer carried out on the
// file the library opened itself. A hit inside a zip removes only the member
// that holds it; other archives are never rewritten and stay whole.
#include "ThreatScanner.h"
#include "WideText.h"

#include <clamav.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace
{

struct CompiledEngine
{
    cl_engine* engine = nullptr;
    ~CompiledEngine()
    {
        if (engine)
            cl_engine_free(engine);
    }
};

std::mutex g_mutex;
// Instances hold the engine too: shutting down while one lives keeps the
// signatures until the last instance goes.
std::shared_ptr<CompiledEngine> g_engine;
std::atomic<ThreatScannerEventCallback> g_eventCallback{nullptr};
std::atomic<void*> g_eventContext{nullptr};

constexpr long kTmpfsMagic = 0x01021994;
// Files up to this size are scanned from a copy in memory.
constexpr off_t kMemoryScanLimit = 4 * 1024 * 1024;
// Rewrites of one archive in one scan, one infected member each.
constexpr int kMaxMemberRemovals = 64;

void ForwardMessage(enum cl_msg severity, const char* fullmsg, const char*, void*)
{
    if (severity == CL_MSG_INFO_VERBOSE)
        return;
    ThreatScannerEventCallback callback = g_eventCallback.load();
    if (!callback || !fullmsg)
        return;
    std::uint32_t value = 0;
    callback(g_eventContext.load(), TS_EVENT_MESSAGE, const_cast<char*>(fullmsg), &value);
}

void SendEvent(std::uint32_t event)
{
    if (ThreatScannerEventCallback callback = g_eventCallback.load())
    {
        std::uint32_t value = 0;
        callback(g_eventContext.load(), event, nullptr, &value);
    }
}

cl_error_t InitLibrary()
{
    static std::once_flag once;
    static cl_error_t result = CL_SUCCESS;
    std::call_once(once,
                   []
                   {
                       cl_set_clcb_msg(ForwardMessage);
                       result = cl_init(CL_INIT_DEFAULT);
                   });
    return result;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// libclamav unpacks every archive member into a temporary folder; in memory
// that costs little, and it never lands on the drive being scanned.
void UseMemoryTempFolder(cl_engine* engine)
{
    const char* candidates[] = {"/dev/shm", "/run/shm"};
    for (const char* folder : candidates)
    {
        struct statfs fs;
        if (::statfs(folder, &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic &&
            ::access(folder, W_OK | X_OK) == 0)
        {
            cl_engine_set_str(engine, CL_ENGINE_TMPDIR, folder);
            return;
        }
    }
}

ThreatScannerResult LoadResult(cl_error_t error)
{
    switch (error)
    {
    case CL_SUCCESS:
        return TS_OK;
    case CL_EOPEN:
    case CL_ESTAT:
    case CL_EACCES:
        return TS_E_FILE_OPEN;
    case CL_EMEM:
        return TS_E_OUT_OF_MEMORY;
    default:
        return TS_E_DATABASE_MALFORMED;
    }
}

} // namespace

struct ThreatScannerInstance
{
    std::shared_ptr<CompiledEngine> engine;
    ThreatScannerScanCallback callback = nullptr;
    void* context = nullptr;
    std::atomic<bool> scanning{false};
    std::atomic<bool> stop{false};

    // The layers of the file being scanned, outermost first, as libclamav
    // inspects them, and the ones a detection was made in.
    std::vector<std::string> layers;
    std::vector<int> layerFds;
    std::vector<std::string> hitLayers;
    bool hit = false;
    // The contents of a small file, read whole; kept for the next file.
    std::vector<char> contents;
};

namespace
{

cl_error_t OnInspect(int fd, const char*, const char**, size_t, const char* fileName, size_t, const char*,
                     uint32_t level, uint32_t, void* context)
{
    auto* instance = static_cast<ThreatScannerInstance*>(context);
    if (!instance)
        return CL_SUCCESS;
    if (instance->stop.load())
        return CL_BREAK;
    instance->layers.resize(level + 1);
    instance->layerFds.resize(level + 1);
    instance->layers[level] = fileName ? fileName : "";
    instance->layerFds[level] = fd;
    return CL_SUCCESS;
}

void OnVirusFound(int fd, const char*, void* context)
{
    auto* instance = static_cast<ThreatScannerInstance*>(context);
    if (!instance || instance->hit || instance->layers.empty())
        return;
    instance->hit = true;
    size_t level = instance->layers.size() - 1;
    // Layers read from memory all have -1, the file's own one included.
    for (size_t i = instance->layers.size(); i-- > 0;)
    {
        if (instance->layerFds[i] == fd)
        {
            level = i;
            break;
        }
    }
    instance->hitLayers.assign(instance->layers.begin(), instance->layers.begin() + level + 1);
}

bool StartsWith(const char* text, const char* prefix)
{
    return text && std::string(text).rfind(prefix, 0) == 0;
}

// Renames without ever replacing a file already there.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// One member of an open zip, read whole.
bool ReadMember(zip_t* archive, zip_uint64_t index, std::string& bytes)
{
    zip_stat_t st;
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    zip_file_t* member = zip_fopen_index(archive, index, 0);
    if (!member)
        return false;
    bytes.resize(st.size);
    const zip_int64_t read = zip_fread(member, bytes.data(), st.size);
    zip_fclose(member);
    return read >= 0 && static_cast<zip_uint64_t>(read) == st.size;
}

// The archive's bytes once its changes are written, from a kept buffer source.
bool CloseIntoBytes(zip_t* archive, zip_source_t* buffer, std::string& bytes)
{
    if (zip_close(archive) != 0)
    {
        zip_discard(archive);
        return false;
    }
    bytes.clear();
    if (zip_source_open(buffer) != 0)
        return false;
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(n));
    zip_source_close(buffer);
    return n == 0;
}

// Whether these bytes, scanned alone, hold a threat: a member is removed
// only when it is infected itself, whatever layer the engine named.
using InfectedTest = std::function<bool(const std::string& bytes, const std::string& name)>;

size_t RemoveMember(zip_t* archive, const std::vector<std::string>& chain, size_t at, bool& emptied,
                    const InfectedTest& infected, std::vector<std::string>& names);

// RemoveMember for the member at `index`, which `chain[at]` may name.
size_t RemoveMemberAt(zip_t* archive, zip_int64_t index, const std::vector<std::string>& chain, size_t at,
                      bool& emptied, const InfectedTest& infected, std::vector<std::string>& names)
{
    emptied = false;
    const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
    if (!entry)
        return 0;
    names[at] = entry;
    const auto whole = [&]() -> size_t
    {
        std::string member;
        if (!ReadMember(archive, static_cast<zip_uint64_t>(index), member) || !infected(member, chain[at]))
            return 0;
        if (zip_get_num_entries(archive, 0) <= 1)
        {
            emptied = true;
            return at + 1;
        }
        return zip_delete(archive, static_cast<zip_uint64_t>(index)) == 0 ? at + 1 : 0;
    };
    if (at + 1 == chain.size())
        return whole();
    std::string bytes;
    if (!ReadMember(archive, static_cast<zip_uint64_t>(index), bytes))
        return whole();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* inner = buffer ? zip_open_from_source(buffer, 0, &error) : nullptr;
    zip_error_fini(&error);
    if (!inner)
    {
        if (buffer)
            zip_source_free(buffer);
        return whole();
    }
    zip_source_keep(buffer);
    bool innerEmptied = false;
    const size_t removed = RemoveMember(inner, chain, at + 1, innerEmptied, infected, names);
    std::string rewritten;
    if (removed == 0 || innerEmptied)
    {
        zip_discard(inner);
        zip_source_free(buffer);
        return whole();
    }
    const bool closed = CloseIntoBytes(inner, buffer, rewritten);
    zip_source_free(buffer);
    if (!closed)
        return whole();
    void* copy = ::malloc(rewritten.empty() ? 1 : rewritten.size());
    if (!copy)
        return 0;
    std::copy(rewritten.begin(), rewritten.end(), static_cast<char*>(copy));
    zip_source_t* source = zip_source_buffer(archive, copy, rewritten.size(), 1);
    if (!source)
    {
        ::free(copy);
        return 0;
    }
    if (zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0)
    {
        zip_source_free(source);
        return 0;
    }
    return removed;
}

// Removes from `archive` the member that `chain` leads to, a member of a
// member where that member is a zip too, and returns how many names of the
// chain the removed member took (0: nothing removed); `names` receives the
// members' names as the archives hold them. Where the inner format cannot be
// rewritten, or the inner zip would be left empty, the member of this archive
// that holds the hit goes whole. `emptied`: that member is this archive's
// only one; nothing is changed then and the caller decides.
size_t RemoveMember(zip_t* archive, const std::vector<std::string>& chain, size_t at, bool& emptied,
                    const InfectedTest& infected, std::vector<std::string>& names)
{
    emptied = false;
    const zip_int64_t exact = zip_name_locate(archive, chain[at].c_str(), 0);
    if (exact >= 0)
        return RemoveMemberAt(archive, exact, chain, at, emptied, infected, names);
    // The engine names a member in a folder of the archive by its last part.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        const char* slash = entry ? std::strrchr(entry, '/') : nullptr;
        if (!slash || chain[at] != slash + 1)
            continue;
        if (const size_t removed = RemoveMemberAt(archive, i, chain, at, emptied, infected, names))
            return removed;
    }
    return 0;
}

enum class MemberRemoval
{
    Removed,   // the archive was rewritten without it
    WholeFile, // it was the archive's only member
    NotRewritten,
};

// Rewrites the zip at `file` (still the file that was scanned, `scanned`)
// without the member `chain` names; `depth` tells how much of the chain went.
MemberRemoval RemoveArchiveMember(const std::string& file, const struct stat& scanned,
                                  const std::vector<std::string>& chain, const InfectedTest& infected,
                                  std::vector<std::string>& names, size_t& depth)
{
    struct stat now;
    if (::lstat(file.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != scanned.st_dev ||
        now.st_ino != scanned.st_ino)
        return MemberRemoval::NotRewritten;
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CHECKCONS, &error);
    if (!archive)
        return MemberRemoval::NotRewritten;
    bool emptied = false;
    names.assign(chain.size(), std::string());
    depth = RemoveMember(archive, chain, 0, emptied, infected, names);
    if (depth == 0 || emptied)
    {
        zip_discard(archive);
        return depth == 0 ? MemberRemoval::NotRewritten : MemberRemoval::WholeFile;
    }
    // libzip writes a new file beside it and renames it over the old one.
    if (zip_close(archive) != 0)
    {
        zip_discard(archive);
        return MemberRemoval::NotRewritten;
    }
    return MemberRemoval::Removed;
}

// A small file is read whole into the instance's buffer and scanned from
// memory: a map of a descriptor costs an anonymous mapping per file, its page
// faults and its unmapping, which in a process of many threads is a TLB flush
// on every processor that ran one of them. Larger files are mapped as needed.
cl_error_t ScanDescriptor(ThreatScannerInstance* instance, int fd, const struct stat& st,
                          const std::string& file, const char** virusName, unsigned long* scanned,
                          cl_scan_options& options)
{
    const cl_engine* engine = instance->engine->engine;
    if (st.st_size <= 0 || st.st_size > kMemoryScanLimit)
        return cl_scandesc_callback(fd, file.c_str(), virusName, scanned, engine, &options, instance);
    const size_t size = static_cast<size_t>(st.st_size);
    if (instance->contents.size() < size)
        instance->contents.resize(size);
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = ::pread(fd, instance->contents.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    cl_fmap_t* map = got > 0 ? cl_fmap_open_memory(instance->contents.data(), got) : nullptr;
    if (!map)
        return cl_scandesc_callback(fd, file.c_str(), virusName, scanned, engine, &options, instance);
    const cl_error_t result =
        cl_scanmap_callback(map, file.c_str(), virusName, scanned, engine, &options, instance);
    cl_fmap_close(map);
    return result;
}

} // namespace

THREATSCANNER_API ThreatScannerResult ThreatScanner_InitializeEx(const wchar_t* databaseFolder,
                                                                 const wchar_t*, std::uint32_t,
                                                                 ThreatScannerConfig* config)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (config && config->size >= sizeof(ThreatScannerConfig))
    {
        g_eventContext = config->context;
        g_eventCallback = config->eventCallback;
    }
    if (g_engine)
        return TS_OK;
    SendEvent(TS_EVENT_LOADING);
    if (InitLibrary() != CL_SUCCESS)
        return TS_E_ENGINE_LOADING;
    if (!databaseFolder)
        return TS_E_FILE_OPEN;

    auto compiled = std::make_shared<CompiledEngine>();
    compiled->engine = cl_engine_new();
    if (!compiled->engine)
        return TS_E_OUT_OF_MEMORY;
    UseMemoryTempFolder(compiled->engine);

    // libclamav does not descend into sub-folders; the updates keep files in
    // Plugins.
    const std::string folder = avengine::ToUtf8(databaseFolder);
    if (!IsFolder(folder))
        return TS_E_FILE_OPEN;
    unsigned int signatures = 0;
    for (const std::string& path : {folder, folder + "/Plugins"})
    {
        if (!IsFolder(path))
            continue;
        const cl_error_t loaded = cl_load(path.c_str(), compiled->engine, &signatures, CL_DB_STDOPT);
        // A folder without signature files is no error while the other one
        // has some; none at all is decided below.
        const ThreatScannerResult result = LoadResult(loaded);
        if (result != TS_OK && result != TS_E_FILE_OPEN)
            return result;
    }
    if (signatures == 0)
        return TS_E_FILE_OPEN;

    cl_engine_set_clcb_file_inspection(compiled->engine, OnInspect);
    cl_engine_set_clcb_virus_found(compiled->engine, OnVirusFound);
    const cl_error_t compiledResult = cl_engine_compile(compiled->engine);
    if (compiledResult != CL_SUCCESS)
        return compiledResult == CL_EMEM ? TS_E_OUT_OF_MEMORY : TS_E_DATABASE_MALFORMED;
    g_engine = compiled;
    SendEvent(TS_EVENT_LOADED);
    return TS_OK;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_Uninitialize()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_engine.reset();
    return TS_OK;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_CreateInstance(ThreatScannerHandle* handle)
{
    if (!handle)
        return TS_E_INIT_REQUIRED;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_engine)
        return TS_E_INIT_REQUIRED;
    auto* instance = new (std::nothrow) ThreatScannerInstance;
    if (!instance)
        return TS_E_OUT_OF_MEMORY;
    instance->engine = g_engine;
    *handle = instance;
    return TS_OK;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_SetScanCallback2(ThreatScannerHandle handle,
                                                                     ThreatScannerScanCallback callback,
                                                                     void* context)
{
    if (!handle)
        return TS_E_INIT_REQUIRED;
    if (handle->scanning.load())
        return TS_E_INSTANCE_BUSY;
    handle->callback = callback;
    handle->context = context;
    return TS_OK;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_SetIntOption(ThreatScannerHandle handle,
                                                                 std::uint32_t option, std::uint32_t value)
{
    if (!handle)
        return TS_E_INIT_REQUIRED;
    // The engine always scans with the defaults plus the encrypted-archive
    // alert; of the options only the stop request changes anything.
    if (option == TS_OPTION_STOP_SCAN)
        handle->stop = value != 0;
    return TS_OK;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_ScanObject(ThreatScannerHandle handle, std::uint32_t,
                                                               const wchar_t* path, std::uint32_t,
                                                               std::uint32_t* out1, std::uint32_t* out2,
                                                               std::uint32_t* out3, std::uint32_t,
                                                               const wchar_t*)
{
    if (!handle)
        return TS_E_INIT_REQUIRED;
    if (!path)
        return TS_E_FILE_OPEN;
    if (handle->scanning.exchange(true))
        return TS_E_INSTANCE_BUSY;
    struct Done
    {
        ThreatScannerInstance* instance;
        ~Done() { instance->scanning = false; }
    } done{handle};
    handle->stop = false;
    for (std::uint32_t* out : {out1, out2, out3})
        if (out)
            *out = 0;

    const std::string file = avengine::ToUtf8(path);
    ThreatScannerResult result = TS_OK;
    // A zip rewritten without one infected member is scanned again for the
    // next one; the engine stops at the first hit of a file.
    for (int pass = 0; pass < kMaxMemberRemovals; ++pass)
    {
        // Never follow a link, never wait on a FIFO or a device.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && pass > 0)
            return result;
        if (fd < 0)
            return (errno == EACCES || errno == EPERM || errno == ELOOP || errno == EISDIR || errno == ENXIO)
                       ? TS_E_FILE_NOT_ACCESSIBLE
                       : TS_E_FILE_OPEN;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        {
            ::close(fd);
            return TS_E_FILE_NOT_ACCESSIBLE;
        }

        cl_scan_options options{};
        options.general = CL_SCAN_GENERAL_HEURISTICS;
        options.parse = ~0u;
        // Never the exceeds-limit alert: real-time scanning deletes what alerts.
        options.heuristic = CL_SCAN_HEURISTIC_ENCRYPTED_ARCHIVE;
        handle->layers.clear();
        handle->layerFds.clear();
        handle->hitLayers.clear();
        handle->hit = false;
        const char* virusName = nullptr;
        unsigned long scanned = 0;
        const cl_error_t scanResult = ScanDescriptor(handle, fd, st, file, &virusName, &scanned, options);
        ::close(fd);

        if (handle->stop.load())
            return TS_S_SCAN_STOPPED;
        if (scanResult == CL_EMEM)
            return TS_E_OUT_OF_MEMORY;
        if (scanResult != CL_CLEAN && scanResult != CL_VIRUS)
            return TS_E_SCAN_FAILED;
        // The rewritten archive holds nothing more: its members were reported.
        if (pass > 0 && scanResult == CL_CLEAN)
            return result;

        ThreatScannerReport report{};
        report.file = path;
        std::wstring part, subPart, name;
        if (scanResult == CL_CLEAN)
            report.status = TS_STATUS_CLEAN;
        else
        {
            name = avengine::FromUtf8(virusName ? virusName : "");
            report.threatName = virusName ? name.c_str() : nullptr;
            report.threatType = TS_THREAT_VIRUS;
            if (StartsWith(virusName, "Heuristics.Encrypted"))
                report.status = TS_STATUS_PASSWORD_PROTECTED;
            else if (StartsWith(virusName, "Heuristics."))
                report.status = TS_STATUS_SUSPICIOUS;
            else
                report.status = TS_STATUS_INFECTED;
            if (handle->hitLayers.size() > 1)
            {
                part = avengine::FromUtf8(handle->hitLayers[1].c_str());
                report.part = part.c_str();
            }
            if (handle->hitLayers.size() > 2)
            {
                subPart = avengine::FromUtf8(handle->hitLayers.back().c_str());
                report.subPart = subPart.c_str();
            }
        }

        std::uint32_t answer = 0;
        if (handle->callback)
            handle->callback(&report, &answer, handle->context);
        if (scanResult == CL_CLEAN)
            return answer == TS_ANSWER_ABORT ? TS_S_SCAN_STOPPED : TS_OK;

        // One answer per object; what the engine did with it is one more report.
        std::uint32_t ignored = 0;
        const auto tell = [&](const ThreatScannerReport& done)
        {
            if (handle->callback)
                handle->callback(&done, &ignored, handle->context);
        };
        switch (answer)
        {
        case TS_ANSWER_ABORT:
            return TS_S_SCAN_STOPPED;
        case TS_ANSWER_RENAME:
        {
            const std::wstring renamed = std::wstring(path) + L".vir";
            if (RenameNoReplace(file, avengine::ToUtf8(renamed.c_str())))
            {
                ThreatScannerReport moved = report;
                moved.file = renamed.c_str();
                moved.part = nullptr;
                moved.subPart = nullptr;
                moved.status = TS_STATUS_MOVED;
                tell(moved);
            }
            else
            {
                report.status = TS_STATUS_MOVE_AFTER_REBOOT;
                tell(report);
            }
            return result;
        }
        case TS_ANSWER_DISINFECT:
            // Nothing here can clean a file: as promised for files that cannot
            // be cleaned, it is deleted, and the cleaning counts as failed.
            result = TS_E_DISINFECTION_FAILED;
            [[fallthrough]];
        case TS_ANSWER_DELETE:
        {
            // Members the engine named, outermost first; unnamed layers (a
            // decoded stream, say) are part of the member around them.
            std::vector<std::string> chain;
            for (size_t i = 1; i < handle->hitLayers.size(); ++i)
                if (!handle->hitLayers[i].empty())
                    chain.push_back(handle->hitLayers[i]);
            const InfectedTest infected = [&](const std::string& bytes, const std::string& name)
            {
                cl_fmap_t* map = cl_fmap_open_memory(bytes.data(), bytes.size());
                if (!map)
                    return false;
                const char* found = nullptr;
                unsigned long memberScanned = 0;
                // No context: the layer callbacks leave this scan alone.
                const cl_error_t alone = cl_scanmap_callback(map, name.c_str(), &found, &memberScanned,
                                                             handle->engine->engine, &options, nullptr);
                cl_fmap_close(map);
                return alone == CL_VIRUS;
            };
            size_t depth = 0;
            std::vector<std::string> names;
            const MemberRemoval removal = chain.empty()
                                              ? MemberRemoval::WholeFile
                                              : RemoveArchiveMember(file, st, chain, infected, names, depth);
            if (removal == MemberRemoval::NotRewritten)
            {
                // The clean members stay: the archive is kept as it is.
                report.status = TS_STATUS_REPACK_FAILED;
                tell(report);
                return result;
            }
            if (removal == MemberRemoval::WholeFile)
            {
                report.part = nullptr;
                report.subPart = nullptr;
                report.status =
                    ::unlink(file.c_str()) == 0 ? TS_STATUS_DELETED : TS_STATUS_DELETE_AFTER_REBOOT;
                tell(report);
                return result;
            }
            const std::wstring removedPart = avengine::FromUtf8(names[0].c_str());
            const std::wstring removedSubPart = avengine::FromUtf8(names[depth - 1].c_str());
            report.part = removedPart.c_str();
            report.subPart = depth > 1 ? removedSubPart.c_str() : nullptr;
            report.status = TS_STATUS_DELETED;
            tell(report);
            continue;
        }
        default:
            return result;
        }
    }
    return result;
}

THREATSCANNER_API ThreatScannerResult ThreatScanner_DestroyInstance(ThreatScannerHandle handle)
{
    if (!handle)
        return TS_E_INIT_REQUIRED;
    if (handle->scanning.load())
        return TS_E_INSTANCE_BUSY;
    delete handle;
    return TS_OK;
}
