// The management server's SOAP operations, and the ping reply's mapping into
// the server's actions.
#pragma once

#include "CSoapClient.h"
#include "PingAction.h"

#include <string>
#include <utility>
#include <vector>

// Names and values, in report order.
using SettingList = std::vector<std::pair<std::wstring, std::wstring>>;

class CSoap2Ping : public CSoapTypeMapper
{
public:
    void Map(std::vector<SoapElement*>& results, std::vector<PingAction>& actions);
    // The five entity passes, "&amp;" first, each never re-reading what it inserted.
    static std::string DecodeEntities(std::string text);
};

class CTBMSoapClient : public CSoapClient
{
public:
    CTBMSoapClient(const std::wstring& serverUrl, int port, int timeoutSeconds);

    bool GetPing(std::vector<PingAction>& actions);
    // methodName: "UpdateSecParam", "UpdateDevice" or "UpdateDevice2".
    HRESULT SendUpdatesToServer(const std::wstring& methodName, const SettingList& settings);
    HRESULT UpdateDeviceHidden(const SettingList& settings);
    HRESULT Noop(long* httpStatus);
    bool AcknowledgeRegistration(int value);
    bool Acknowledge(const std::wstring& uniqueId, int errorCode);
    HRESULT UpdateDeviceLogin(bool succeeded, bool offline, int count);
    bool Register(const std::wstring& vid, const std::wstring& pid, const std::wstring& serial,
                  std::wstring& certificate, std::wstring& password, std::wstring& registrationCode);

    // The passwords that actions of a ping reply carry, starred in place
    // (also one the trace's cut ends in).
    static std::string MaskPingSecrets(std::string text);

protected:
    std::string MaskForTrace(const std::string& text) const override;
};
