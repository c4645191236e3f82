// The device proxy: run-time binding of the device library and forwarding of
// its interface.
#include "DeviceWrapper.h"

#include "DWStatusCodes.h"
#include "DWVegaExports.h"
#include "DeviceWrapperNotice.h"
#include "ErrorLogging.h"
#include "ErrorMessage.h"
#include "HostPath.h"
#include "IDeviceWrapperVega.h"
#include "ProxyStatus.h"
#include "Quor.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cstdlib>
#include <utility>

namespace
{

// Binds the device library at run time and forwards the device interface to the object it creates.
// Initialize calls Load when nothing is bound yet, then starts the object; the forwarding methods
// test object_ on each call and answer with a failed status, 0 or an empty text while it is null.
// AttachObject puts a ready-made object in the library's place, and Unload releases either kind.
// The one shared instance is made on first use and deleted at process exit.
DeviceWrapper* g_instance = nullptr;

void DeleteInstanceAtExit()
{
    delete g_instance;
    g_instance = nullptr;
}

QString TranslateMessage(const char* text)
{
    // The context "MTEXT" is part of the lookup key in the translation catalogue; without a
    // matching entry the source text comes back unchanged.
    return QCoreApplication::translate("MTEXT", text);
}

void LogLine(const std::wstring& text)
{
    ErrorLogging::Write(ErrorLogging::GetInstance(), text, 2);
}

} // namespace

DeviceWrapper::DeviceWrapper() = default;

DeviceWrapper::~DeviceWrapper()
{
    Unload();
}

DeviceWrapper* DeviceWrapper::Instance()
{
    if (!g_instance)
    {
        g_instance = new DeviceWrapper();
        // Registered in the branch that creates the instance, so the handler is added once per
        // created object.
        std::atexit(DeleteInstanceAtExit);
    }
    return g_instance;
}

bool DeviceWrapper::Load(const wchar_t* folder)
{
    // An object that is already bound, loaded or attached, makes this succeed at once, and the
    // folder is then ignored.
    if (object_)
        return true;
    // A library that loaded but gave no object is kept, so a second call skips the file and just
    // asks for the object again.
    if (!library_)
    {
        // Without a folder the library is looked for beside the application's own executable.
        QString path = folder ? quor::HostPath(std::wstring(folder)) : QCoreApplication::applicationDirPath();
        path = QDir::toNativeSeparators(path);
        if (!path.endsWith(QDir::separator()))
            path += QDir::separator();
        QCoreApplication::addLibraryPath(path);
        // The name carries no prefix or suffix; QLibrary tries the ones the platform uses.
        auto* library = new QLibrary(path + QStringLiteral("DWVega_ms"));
        if (library->load())
        {
            library_ = library;
        }
        else
        {
            const QString error = library->errorString();
            LogLine(error.toStdWString());
            DeviceWrapperNotice::ShowError(TranslateMessage("Error"), error);
            // library_ stays null after a failed load, so a later call tries the file again.
            delete library;
        }
    }
    if (!library_)
        return false;
    // The callback goes in before the object exists, so that the library's
    // first lines already reach the log.
    if (auto setLogger = reinterpret_cast<SetDWLoggerFn>(library_->resolve("SetDWLogger")))
        setLogger(&DeviceWrapper::LogCallback, this);
    // If the export is absent, object_ stays null and the result is false although the library is
    // loaded.
    if (auto create = reinterpret_cast<CreateIDeviceWrapperFn>(library_->resolve("CreateIDeviceWrapper")))
        object_ = create();
    return object_ != nullptr;
}

bool DeviceWrapper::Initialize(const wchar_t* folder, const char* launchPath)
{
    // When the library file cannot be loaded, Load has already shown the loader's own error, so
    // the user sees that notice first and this general one after it.
    if (!object_ && !Load(folder))
    {
        DeviceWrapperNotice::ShowError(TranslateMessage("Error"),
                                       TranslateMessage("Failed to load DW library"));
        return false;
    }
    DWStatusPtr status = object_->Init(launchPath);
    // An empty handle reports nothing, which counts as success.
    const bool ok = !status || status->IsOk();
    // ok can be false only with a status present, so status may be dereferenced in this branch.
    if (!ok)
    {
        ErrorMessage message;
        DeviceWrapperNotice::ShowError(TranslateMessage("Error"),
                                       QString::fromStdWString(message.StatusText(status.get())),
                                       QString::fromLocal8Bit(status->GetMessageText()));
    }
    return ok;
}

// Adds one string per device, made of its drive letters: a device with letters E and F adds "EF",
// and one without letters adds an empty string. names is not cleared first. Null devices are
// skipped, so a position in names need not be the library's device index.
DWStatusPtr DeviceWrapper::GetDeviceNames(std::vector<std::string>& names)
{
    if (!object_)
        return NotBound();
    // The library writes the list only on success; a list it never wrote must
    // not be released.
    IDeviceList* list = nullptr;
    DWStatusPtr status = object_->GetDeviceList(&list);
    // An empty status counts as success here, by the same rule as in Initialize.
    if (list && (!status || status->IsOk()))
    {
        for (int device = 0; device < list->GetCount(); ++device)
        {
            IUsbDev* usbDev = list->GetDevice(static_cast<unsigned>(device));
            if (!usbDev)
                continue;
            std::string letters;
            for (int letter = 0; letter < usbDev->GetLetterCount(); ++letter)
                letters += *usbDev->GetLetter(static_cast<unsigned>(letter));
            names.push_back(letters);
        }
    }
    // Released whenever the library handed a list out, also when the status is a failure and the
    // list was not read.
    if (list)
        list->Release();
    return status;
}

DWStatusPtr DeviceWrapper::ForceLogout()
{
    return Logout(1);
}

bool DeviceWrapper::IsAdminUser()
{
    // The answer only shortens the device manager's grace period after a drive
    // arrives (a removal within 15 s is ignored for non-administrators) and
    // picks the updater's progress text; it grants nothing. Every current
    // system answers true, and true keeps a real removal from being ignored.
    return true;
}

DWStatusPtr DeviceWrapper::EraseHidden(unsigned count, unsigned first)
{
    // Casting a null object_ gives null again, so the test below also covers the unbound state.
    IDeviceWrapperVega* model = vega();
    return model ? model->EraseHidden(count, first) : NotBound();
}

DWStatusPtr DeviceWrapper::WriteHiddenChunks(const void* data, unsigned count, unsigned first)
{
    IDeviceWrapperVega* model = vega();
    return model ? model->WriteHiddenChunks(data, count, first) : NotBound();
}

// Releases the object first and the library second, because finding the library's destroy function
// needs library_. Every field ends in its initial unbound state, so calling this twice does
// nothing more, and Load may bind again afterwards.
void DeviceWrapper::Unload()
{
    if (object_)
    {
        if (attached_)
        {
            // An attached object is released by the function that came with it and not by the
            // library's export; without such a function it is left alone.
            if (attachedDestroyer_)
                attachedDestroyer_(object_);
        }
        else if (library_)
        {
            if (auto destroy =
                    reinterpret_cast<DestroyIDeviceWrapperFn>(library_->resolve("DestroyIDeviceWrapper")))
                destroy(object_);
        }
        object_ = nullptr;
    }
    // Cleared so that an object created by a later Load is released through the library's export
    // again.
    attached_ = false;
    attachedDestroyer_ = ObjectDestroyer();
    if (library_)
    {
        // Deleting a QLibrary does not unload the file: without a call to unload(), its code stays
        // in memory until the process ends.
        delete library_;
        library_ = nullptr;
    }
}

void DeviceWrapper::LogCallback(const char* text, void*) noexcept
{
    // Runs on the library's threads: nothing may escape from here.
    try
    {
        // A null text is dropped, since building a std::string from a null pointer is undefined.
        if (!text)
            return;
        const std::string narrow(text);
        std::wstring wide;
        try
        {
            wide = quor::StringToWString(narrow);
        }
        catch (...)
        {
            // Not valid in the global locale: keep every byte as its Latin-1
            // character rather than lose the line.
            wide.assign(narrow.begin(), narrow.end());
            // The step through unsigned char matters where char is signed: the byte 0xE9 becomes
            // U+00E9, while the plain copy above would extend its sign into a large or negative
            // value. That copy serves to set the length.
            for (std::size_t i = 0; i < narrow.size(); ++i)
                wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(narrow[i]));
        }
        LogLine(wide);
    }
    catch (...)
    {
    }
}

// Drops whatever was bound before, then takes the given object together with the function that
// releases it. While it is attached, Load reports success without touching a library file. A null
// object leaves the proxy unbound. Do not pass the object that is already attached, because Unload
// may destroy it first.
void DeviceWrapper::AttachObject(IDeviceWrapperVega* object, ObjectDestroyer destroy)
{
    Unload();
    object_ = object;
    attached_ = object != nullptr;
    attachedDestroyer_ = std::move(destroy);
}

IDeviceWrapperVega* DeviceWrapper::vega() const
{
    // Every library that binds to this proxy creates the model's wrapper; its
    // two extra operations follow the interface's slots.
    return static_cast<IDeviceWrapperVega*>(object_);
}

// Gives a real failed status and not an empty handle, because Initialize and GetDeviceNames read
// an empty handle as success.
DWStatusPtr DeviceWrapper::NotBound()
{
    return ProxyStatus::Failure(UDW_E_UNINIT, "DeviceWrapper: the device library is not loaded");
}

// ---- Forwarded interface, in slot order ----

DWStatusPtr DeviceWrapper::WriteHidden(const void* data, unsigned count, unsigned first)
{
    return object_ ? object_->WriteHidden(data, count, first) : NotBound();
}

DWStatusPtr DeviceWrapper::ReadHidden(void* buffer, unsigned count, unsigned first)
{
    // While unbound, the buffer is left untouched, so its content means something only after the
    // status has been checked.
    return object_ ? object_->ReadHidden(buffer, count, first) : NotBound();
}

DWStatusPtr DeviceWrapper::SetHiddenPassword(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return object_ ? object_->SetHiddenPassword(a, b, c) : NotBound();
}

DWStatusPtr DeviceWrapper::CleanHiddenPassword(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return object_ ? object_->CleanHiddenPassword(a, b, c) : NotBound();
}

int DeviceWrapper::GetWrapperType()
{
    // 0 stands for the unbound state here, as there is no status to carry the failure.
    return object_ ? object_->GetWrapperType() : 0;
}

// The library's Init is reached through Initialize only.
DWStatusPtr DeviceWrapper::Init(const char*)
{
    // The empty handle is returned even when an object is bound, and nothing reaches the library.
    // Initialize's rule would read it as success, while DeviceCallSucceeded reads it as failure.
    return DWStatusPtr();
}

DWStatusPtr DeviceWrapper::GetDeviceList(IDeviceList** out)
{
    // The unbound path does not write out, so a caller should set its pointer to null beforehand,
    // as GetDeviceNames does.
    return object_ ? object_->GetDeviceList(out) : NotBound();
}

DWStatusPtr DeviceWrapper::SetActiveDevice(char letter)
{
    return object_ ? object_->SetActiveDevice(letter) : NotBound();
}

char DeviceWrapper::GetActiveDevice()
{
    // The unbound answer is the null character, not the digit '0'.
    return object_ ? object_->GetActiveDevice() : 0;
}

DWStatusPtr DeviceWrapper::GetPublicMountPoint(char* out, int* outLength)
{
    return object_ ? object_->GetPublicMountPoint(out, outLength) : NotBound();
}

DWStatusPtr DeviceWrapper::GetSecurityMountPoint(char* out, int* outLength)
{
    return object_ ? object_->GetSecurityMountPoint(out, outLength) : NotBound();
}

int DeviceWrapper::GetMinPasswordLength()
{
    // Both length limits are 0 while unbound, so they say nothing about a password until a library
    // is bound.
    return object_ ? object_->GetMinPasswordLength() : 0;
}

int DeviceWrapper::GetMaxPasswordLength()
{
    return object_ ? object_->GetMaxPasswordLength() : 0;
}

DWStatusPtr DeviceWrapper::SetPassword(const char* password, int length)
{
    return object_ ? object_->SetPassword(password, length) : NotBound();
}

DWStatusPtr DeviceWrapper::SetMasterPassword(const char* password, int length)
{
    return object_ ? object_->SetMasterPassword(password, length) : NotBound();
}

DWStatusPtr DeviceWrapper::ChangePassword(const char* oldPassword, int oldLength, const char* newPassword,
                                          int newLength)
{
    return object_ ? object_->ChangePassword(oldPassword, oldLength, newPassword, newLength) : NotBound();
}

DWStatusPtr DeviceWrapper::ChangeMasterPassword(const char* oldPassword, int oldLength,
                                                const char* newPassword, int newLength)
{
    return object_ ? object_->ChangeMasterPassword(oldPassword, oldLength, newPassword, newLength)
                   : NotBound();
}

DWStatusPtr DeviceWrapper::Login(const char* password, int length)
{
    return object_ ? object_->Login(password, length) : NotBound();
}

DWStatusPtr DeviceWrapper::MPLogin(const char* password, int length)
{
    return object_ ? object_->MPLogin(password, length) : NotBound();
}

DWStatusPtr DeviceWrapper::MPChangeUP(const char* master, int masterLength, const char* newUser,
                                      int newUserLength)
{
    return object_ ? object_->MPChangeUP(master, masterLength, newUser, newUserLength) : NotBound();
}

DWStatusPtr DeviceWrapper::Logout(int force)
{
    // force goes through unchanged; ForceLogout is this call with 1.
    return object_ ? object_->Logout(force) : NotBound();
}

DWStatusPtr DeviceWrapper::Reserved22(std::uint32_t a, std::uint32_t b)
{
    return object_ ? object_->Reserved22(a, b) : NotBound();
}

DWStatusPtr DeviceWrapper::Reserved23(std::uint32_t a)
{
    return object_ ? object_->Reserved23(a) : NotBound();
}

DWStatusPtr DeviceWrapper::Reserved24(std::uint32_t a)
{
    return object_ ? object_->Reserved24(a) : NotBound();
}

DWStatusPtr DeviceWrapper::Reset()
{
    return object_ ? object_->Reset() : NotBound();
}

DWStatusPtr DeviceWrapper::CleanAndSetMasterPassword(const char* password, int length)
{
    return object_ ? object_->CleanAndSetMasterPassword(password, length) : NotBound();
}

std::uint32_t DeviceWrapper::Reserved27()
{
    return object_ ? object_->Reserved27() : 0;
}

unsigned short DeviceWrapper::GetVendorId()
{
    return object_ ? object_->GetVendorId() : 0;
}

unsigned short DeviceWrapper::GetProductId()
{
    return object_ ? object_->GetProductId() : 0;
}

const char* DeviceWrapper::GetSerial()
{
    // Unbound, the three text getters return an empty string and not null, so a caller can read
    // the result without a null test in that state.
    return object_ ? object_->GetSerial() : "";
}

const char* DeviceWrapper::GetVendorName()
{
    return object_ ? object_->GetVendorName() : "";
}

const char* DeviceWrapper::GetProductName()
{
    return object_ ? object_->GetProductName() : "";
}

DWStatusPtr DeviceWrapper::Reserved33(std::uint32_t)
{
    // Unlike Reserved22 to Reserved24, this slot is not forwarded: it answers with an empty handle
    // whether or not a library is bound, as do Reserved34 and Reserved36.
    return DWStatusPtr();
}

DWStatusPtr DeviceWrapper::Reserved34(std::uint32_t)
{
    return DWStatusPtr();
}

DWStatusPtr DeviceWrapper::BurnCdImage(const void* image, unsigned size, int reservedA, int reservedB,
                                       DWBurnCallback callback, void* user)
{
    // callback and user are handed on as they are; while unbound the callback is not called, and
    // the returned status is the one sign of failure.
    return object_ ? object_->BurnCdImage(image, size, reservedA, reservedB, callback, user) : NotBound();
}

DWStatusPtr DeviceWrapper::Reserved36(std::uint32_t)
{
    return DWStatusPtr();
}
