// Figures of the HTTP client and the SOAP layer against references measured
// in the same run, over a loopback HTTPS server:
// - DownloadFile of 256 MiB against the curl program (throughput ratio);
// - 200 Pings with a 100-action reply against a plain libcurl loop posting
//   the same bytes;
// - parsing and mapping a 5000-action reply against TinyXML's parse alone.
// A benchmark, run by hand: remote_bench
#include "CTBMSoapClient.h"
#include "TestCertificates.h"
#include "TlsTestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <tinyxml.h>

#include <cstdio>
#include <string>

namespace
{
// Builds a reply shaped like the server's answer to Ping, with the given number of actions. Ids
// cycle through 10 to 49: action 1 gets 11, action 39 gets 49 and action 40 drops back to 10. Each
// text carries an escaped ampersand, so parsing and mapping must deal with entities as well as
// plain characters.
std::string PingReply(int actions)
{
    std::string items;
    for (int i = 1; i <= actions; ++i)
        items += "<a><id>" + std::to_string(10 + i % 40) + "</id><u>u-" + std::to_string(i) +
                 "</u><p>message &amp; text " + std::to_string(i) + "</p></a>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/"
           "soap-envelope\" xmlns:ns1=\"urn:trmc\"><env:Body><ns1:PingResponse><ns1:s>ok</ns1:s><ns1:i><item>"
           "<key>actions</key><value>" +
           items + "</value></item></ns1:i></ns1:PingResponse></env:Body></env:Envelope>";
}

// Returning the full byte count tells libcurl that the data was consumed; any other count makes it
// abort the transfer. Without this callback libcurl would write each reply to standard output.
size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The ratio is always ours over the reference, so above 1 is good for the two throughput figures
// and bad for the time per reply. A reference of zero prints a ratio of 0.00 instead of dividing.
void Report(const char* what, double ours, double reference, const char* unit)
{
    std::printf("%-44s ours %10.2f %s  reference %10.2f %s  ratio %.2f\n", what, ours, unit, reference, unit,
                reference > 0 ? ours / reference : 0.0);
}
} // namespace

// Runs three independent measurements in turn. The first two share the server and the certificates
// made here, and the third works on text in memory. Each scope measures both sides with one timer
// and hands the two figures to Report.
int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment. It has to come before
    // QApplication, which picks its platform plugin while it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    tbmtest::TestCertificates certificates;
    HtmlClient::Deployment deployment = HtmlClient::GetDeployment();
    // The server's certificate is signed by a CA made for this run, so the client must be told of
    // that CA before the first request.
    deployment.extraCaFile = certificates.CaFile();
    HtmlClient::SetDeployment(deployment);
    tbmtest::TlsTestServer server(certificates.ServerCert(), certificates.ServerKey(), certificates.CaFile());
    QTemporaryDir folder;

    // Download: MiB per second, ours over the curl program's.
    {
        tbmtest::TlsTestServer::Reply big;
        big.contentType = "application/octet-stream";
        big.body = std::string(256u * 1024 * 1024, 'b');
        server.Script("/big", big);
        const std::string url = server.Url("/big");
        // The reference clock starts before the program is launched, so process start-up counts as
        // part of curl's time.
        QElapsedTimer timer;
        timer.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("--cacert"),
                    QString::fromStdString(certificates.CaFile()), QStringLiteral("-o"),
                    folder.filePath(QStringLiteral("curl.bin")), QString::fromStdString(url)});
        // Minus one waits without a limit; the default of 30 seconds could end the wait in the
        // middle of a slow transfer.
        curl.waitForFinished(-1);
        // Nanoseconds become seconds, so 256 MiB in 2 s gives 128 MiB/s.
        const double reference = 256.0 / (timer.nsecsElapsed() / 1e9);
        HtmlClient client(L"", 60);
        int timeout = 60;
        timer.restart();
        const HRESULT result =
            client.DownloadFile(std::wstring(url.begin(), url.end()), &timeout,
                                folder.filePath(QStringLiteral("ours.bin")).toStdWString(), nullptr);
        const double ours = 256.0 / (timer.nsecsElapsed() / 1e9);
        // A failure only adds this line. The report still follows, and its ratio then says nothing
        // about speed.
        if (result != S_OK || curl.exitCode() != 0)
            std::printf("download failed: 0x%08X, curl %d\n", static_cast<unsigned>(result), curl.exitCode());
        Report("DownloadFile 256 MiB (throughput)", ours, reference, "MiB/s");
    }

    // Pings: requests per second, ours over a plain libcurl loop.
    {
        tbmtest::TlsTestServer::Reply reply;
        reply.body = PingReply(100);
        server.Script("/ws", reply);
        CTBMSoapClient client(L"https://127.0.0.1/ws", server.Port(), 30);
        std::vector<PingAction> actions;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 200; ++i)
            client.GetPing(actions);
        const double ours = 200 / (timer.nsecsElapsed() / 1e9);
        // Read after the timed loop, when the client has built its Pings, so that the reference
        // loop can post the same text.
        const std::string body = client.Request().Serialize();
        const std::string url = server.Url("/ws");
        timer.restart();
        for (int i = 0; i < 200; ++i)
        {
            // A new handle for each request means a new connection and TLS handshake each time,
            // since libcurl keeps its connections with the handle.
            CURL* handle = curl_easy_init();
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle, CURLOPT_CAINFO, certificates.CaFile().c_str());
            // Setting the fields turns the request into a POST. libcurl keeps only the pointer, so
            // body has to live until the transfer ends.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
            curl_easy_perform(handle);
            curl_easy_cleanup(handle);
        }
        const double reference = 200 / (timer.nsecsElapsed() / 1e9);
        std::printf("ping actions mapped: %zu\n", actions.size());
        Report("200 Pings, 100 actions (requests per second)", ours, reference, "req/s");
    }

    // Parse and map against TinyXML's parse alone: time per reply.
    {
        const std::string reply = PingReply(5000);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 20; ++i)
        {
            // Declared inside the loop so that freeing the tree is timed too, as it is for the
            // response in the second loop.
            TiXmlDocument document;
            document.Parse(reply.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        }
        const double reference = timer.nsecsElapsed() / 1e6 / 20;
        timer.restart();
        // Kept outside the loop so that the count can be printed afterwards as evidence that the
        // replies really were mapped.
        std::size_t mapped = 0;
        for (int i = 0; i < 20; ++i)
        {
            std::unique_ptr<SoapResponse> response = CSoapClient::ParseResponse(reply);
            std::vector<SoapElement*> results = response->GetResults("Ping");
            std::vector<PingAction> actions;
            CSoap2Ping().Map(results, actions);
            mapped = actions.size();
        }
        const double ours = timer.nsecsElapsed() / 1e6 / 20;
        std::printf("actions mapped: %zu\n", mapped);
        Report("5000-action reply parsed and mapped (time)", ours, reference, "ms");
    }
    return 0;
}
