// The SOAP layer and the management operations: every request byte for byte
// as the server receives it, replies and faults, the ping reply's actions,
// and the endpoints built from TRMC_URL.
#include "CTBMSoapClient.h"

#include "LogCapture.h"
#include "PropertyBagHddV2.h"
#include "Quor.h"
#include "ServerEndpoint.h"
#include "StoreTestSupport.h"
#include "TestCertificates.h"
#include "TlsTestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// The certificates are made on the first call and then shared by every test, because making them
// starts the openssl program many times.
const tbmtest::TestCertificates& Certs()
{
    static const tbmtest::TestCertificates certificates;
    return certificates;
}

const std::string kHead = "<?xml version=\"1.0\" ?><soap:Envelope "
                          "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
const std::string kTail = "</soap:Body></soap:Envelope>";

// The response element gets exactly two children, a status and the list of items. GetResults
// depends on that shape: a response with a single child yields no results.
std::string Reply(const std::string& method, const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/"
           "soap-envelope\" xmlns:ns1=\"urn:trmc\"><env:Body><ns1:" +
           method + "Response><ns1:status>ok</ns1:status><ns1:items>" + items +
           "</ns1:items></ns1:" + method + "Response></env:Body></env:Envelope>";
}

// Gives each test its own HTTPS server and a client pointed at it. A test scripts a reply with
// Answer, calls an operation on the client, and then checks the outcome or reads the sent request
// with Received.
class SoapClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put it back; otherwise later tests would run with this
        // fixture's extra CA.
        saved = HtmlClient::GetDeployment();
        HtmlClient::Deployment deployment = saved;
        deployment.extraCaFile = Certs().CaFile();
        HtmlClient::SetDeployment(deployment);
        server = std::make_unique<tbmtest::TlsTestServer>(Certs().ServerCert(), Certs().ServerKey(),
                                                          Certs().CaFile());
        // The port is passed separately, since the server picks it at run time and the URL carries
        // none. The double slash in the path has to match the path scripted in Answer.
        client =
            std::make_unique<CTBMSoapClient>(L"https://127.0.0.1//wsf/webservice.php", server->Port(), 20);
    }
    void TearDown() override
    {
        // The client goes before the server it talks to, and the settings are restored once
        // neither is left.
        client.reset();
        server.reset();
        HtmlClient::SetDeployment(saved);
    }

    // May be called again within a test to change what the next request gets. The defaults
    // describe a successful SOAP reply.
    void Answer(const std::string& body, int status = 200, const std::string& type = "application/soap+xml")
    {
        tbmtest::TlsTestServer::Reply reply;
        reply.status = status;
        reply.contentType = type;
        reply.body = body;
        server->Script("//wsf/webservice.php", reply);
    }

    // Returns the body of the latest request, or an empty text if none arrived, so a missing
    // request shows up as a failed comparison and not as a read past the end of the journal.
    std::string Received() const
    {
        const auto journal = server->Journal();
        return journal.empty() ? std::string() : journal.back().body;
    }

    HtmlClient::Deployment saved;
    std::unique_ptr<tbmtest::TlsTestServer> server;
    std::unique_ptr<CTBMSoapClient> client;
};

// One operation and the exact body it must send. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits or underscores.
struct OperationCase
{
    const char* name;
    std::function<void(CTBMSoapClient&)> call;
    const char* body; // between the envelope's head and tail; null: nothing sent
};

// One plain value, one empty and one with markup characters. UpdateDevice sends the empty one as
// an empty element, while UpdateDeviceHidden leaves it out.
const SettingList kSettings = {{L"OSS_ENABLED", L"true"}, {L"USER_EMAIL", L""}, {L"DEVICE_NAME", L"A&B <x>"}};

// Error codes travel as signed decimals: 0x80004005 is 2147500037 unsigned, and less 4294967296
// that gives the -2147467259 expected below. The two cases with a null body cover calls that must
// end before anything is sent.
const OperationCase kOperations[] = {
    {"Ping",
     [](CTBMSoapClient& c)
     {
         std::vector<PingAction> actions;
         c.GetPing(actions);
     },
     "<m:Ping></m:Ping>"},
    {"UpdateDevice", [](CTBMSoapClient& c) { c.SendUpdatesToServer(L"UpdateDevice", kSettings); },
     "<m:UpdateDevice><m:OSS_ENABLED>true</m:OSS_ENABLED><m:USER_EMAIL></m:USER_EMAIL>"
     "<m:DEVICE_NAME>A&amp;B &lt;x&gt;</m:DEVICE_NAME></m:UpdateDevice>"},
    {"EmptyUpdateSendsNothing", [](CTBMSoapClient& c) { c.SendUpdatesToServer(L"UpdateSecParam", {}); },
     nullptr},
    {"UpdateDeviceHidden", [](CTBMSoapClient& c) { c.UpdateDeviceHidden(kSettings); },
     "<m:UpdateDeviceHidden><m:item><m:key>OSS_ENABLED</m:key><m:value>true</m:value></m:item>"
     "<m:item><m:key>DEVICE_NAME</m:key><m:value>A&amp;B "
     "&lt;x&gt;</m:value></m:item></m:UpdateDeviceHidden>"},
    {"UpdateDeviceHiddenAllEmpty",
     [](CTBMSoapClient& c) {
         // The only setting is empty, so no item is written, yet the request still goes out. An
         // empty list given to SendUpdatesToServer sends nothing at all.
         c.UpdateDeviceHidden({{L"USER_EMAIL", L""}});
     },
     "<m:UpdateDeviceHidden></m:UpdateDeviceHidden>"},
    {"Test", [](CTBMSoapClient& c) { c.Noop(nullptr); }, "<m:Test></m:Test>"},
    {"RegisterComplete", [](CTBMSoapClient& c) { c.AcknowledgeRegistration(1); },
     "<m:RegisterComplete><m:regresult>1</m:regresult></m:RegisterComplete>"},
    {"AcknowledgeSuccess", [](CTBMSoapClient& c) { c.Acknowledge(L"u-17", 1); },
     "<m:Acknowledge><m:UniqueId>u-17</m:UniqueId><m:ErrorCode>1</m:ErrorCode></m:Acknowledge>"},
    {"AcknowledgeFailureIsSigned",
     [](CTBMSoapClient& c) { c.Acknowledge(L"u-18", static_cast<int>(0x80004005u)); },
     "<m:Acknowledge><m:UniqueId>u-18</m:UniqueId><m:ErrorCode>-2147467259</m:ErrorCode></m:Acknowledge>"},
    {"AcknowledgeWithoutIdSendsNothing", [](CTBMSoapClient& c) { EXPECT_FALSE(c.Acknowledge(L"", 0)); },
     nullptr},
    {"UpdateDeviceLogin", [](CTBMSoapClient& c) { c.UpdateDeviceLogin(false, true, 3); },
     "<m:UpdateDeviceLogin><m:status>failed</m:status><m:offline>true</m:offline><m:count>3</m:count>"
     "</m:UpdateDeviceLogin>"},
    {"Register",
     [](CTBMSoapClient& c)
     {
         std::wstring certificate, password, code;
         // The serial number holds U+00E9, which must leave as the two UTF-8 bytes C3 A9. The
         // three output strings are not looked at here, because the scripted reply has no items.
         c.Register(L"0DD8", L"1A00", L"SN\u00e9-1", certificate, password, code);
     },
     "<m:Register><m:vid>0DD8</m:vid><m:pid>1A00</m:pid><m:serialno>SN\xc3\xa9-1</m:serialno>"
     "<m:version>1,1,1,7</m:version></m:Register>"},
};

class SoapOperationTest : public SoapClientTest, public ::testing::WithParamInterface<OperationCase>
{
};

// Compares the whole envelope, so a change in spacing, prefix, element order or escaping fails the
// test. Except for the acknowledgement without an id, the operations' own results are ignored.
TEST_P(SoapOperationTest, ServerReceivesExactlyThis)
{
    Answer(Reply("Any", ""));
    GetParam().call(*client);
    if (!GetParam().body)
    {
        // The journal itself is checked because Received returns an empty text both for no request
        // and for a request with an empty body.
        EXPECT_TRUE(server->Journal().empty());
        return;
    }
    EXPECT_EQ(Received(), kHead + GetParam().body + kTail);
}

// The generator names each test after its case, so a failure shows the operation and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Operations, SoapOperationTest, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the item whose key is "actions" counts, so id 9 under "other" is ignored. Of the four
// actions, the one with id "abc" and the one with no children are dropped, leaving 5 and 7.
// Parameter 0 is the id's own text and empty parameters are kept, so the first action has the
// three values "5", "42" and "".
TEST_F(SoapClientTest, PingReplyBecomesActions)
{
    Answer(Reply("Ping", "<item><key>other</key><value><a><id>9</id></a></value></item>"
                         "<item><key>actions</key><value>"
                         "<action><id>5</id><p>42</p><p></p></action>"
                         "<action><id>abc</id><p>x</p></action>"
                         "<action></action>"
                         "<action><id>7</id><p>a&lt;b</p><p>&lt;q&gt;</p></action>"
                         "</value></item>"));
    std::vector<PingAction> actions;
    ASSERT_TRUE(client->GetPing(actions));
    // Has to stop the test on a mismatch, because the lines below index into the list.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].GetActionId(), 5);
    ASSERT_EQ(actions[0].GetParamCount(), 3u);
    EXPECT_EQ(actions[0].GetParam(0), "5");
    EXPECT_EQ(actions[0].GetParam(1), "42");
    EXPECT_EQ(actions[0].GetParam(2), "");
    EXPECT_EQ(actions[1].GetActionId(), 7);
    // The reply's "a&lt;b" reaches the mapper escaped again ("a&amp;lt;b")
    // and decodes, ampersand pass first, to "a<b".
    EXPECT_EQ(actions[1].GetParam(1), "a<b");
    EXPECT_EQ(actions[1].GetParam(2), "<q>");
}

// Traces the order of the passes. "a&amp;lt;b" first becomes "a&lt;b" and the later pass makes
// "a<b"; without the semicolon "&lt" is no entity and stays. "&amp;amp;" loses one level only,
// since the ampersand pass does not go back over its own output.
TEST(SoapEntities, AmpersandPassRunsFirstAndNeverRereadsItself)
{
    EXPECT_EQ(CSoap2Ping::DecodeEntities("a&amp;ltb"), "a&ltb");
    EXPECT_EQ(CSoap2Ping::DecodeEntities("a&amp;lt;b"), "a<b");
    EXPECT_EQ(CSoap2Ping::DecodeEntities("&amp;amp;"), "&amp;");
}

// With a header present the body is no longer the envelope's first child, so it cannot be taken by
// position. The elements are also named s, i and a here, where other replies use status, items and
// action: the results must not depend on those names.
TEST_F(SoapClientTest, ReplyWithAHeaderStillYieldsItsResults)
{
    Answer("<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:trmc\">"
           "<env:Header><t>1</t></env:Header><env:Body><ns1:PingResponse><ns1:s>ok</ns1:s><ns1:i>"
           "<item><key>actions</key><value><a><id>3</id><p>u</p></a></value></item>"
           "</ns1:i></ns1:PingResponse></env:Body></env:Envelope>");
    std::vector<PingAction> actions;
    ASSERT_TRUE(client->GetPing(actions));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].GetActionId(), 3);
}

// One reply with the outcome it must give for three kinds of operation, as each treats the same
// failure differently.
struct ReplyCase
{
    const char* name;
    int status;
    const char* type;
    const char* body;
    HRESULT noop;  // Test's result
    bool pingOk;   // GetPing's result
    HRESULT login; // UpdateDeviceLogin's result
};

// A fault with a SOAP content type is read as a fault even with status 500: Noop still succeeds,
// since the server answered, while GetPing fails and UpdateDeviceLogin returns the fault code. The
// same status with HTML is a plain HTTP error for all three. An empty envelope body counts as
// success with nothing to do.
const ReplyCase kReplies[] = {
    {"FaultWithSoapStatus", 500, "application/soap+xml; charset=utf-8",
     "<env:Envelope xmlns:env=\"e\"><env:Body><x><env:Fault><c/></env:Fault></x></env:Body></env:Envelope>",
     S_OK, false, CSoapClient::kSoapFault},
    {"ErrorAsHtml", 500, "text/html", "<html>oops</html>", HtmlClient::kHttpError, false,
     HtmlClient::kHttpError},
    {"EmptyBody", 200, "application/soap+xml", "", CSoapClient::kEmptyXml, false, CSoapClient::kEmptyXml},
    {"Junk", 200, "application/soap+xml", "no xml at all", E_FAIL, false, E_FAIL},
    {"NoResults", 200, "application/soap+xml", "<env:Envelope xmlns:env=\"e\"><env:Body/></env:Envelope>",
     S_OK, true, S_OK},
};

class SoapReplyTest : public SoapClientTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(SoapReplyTest, ResultsOfEachOperationKind)
{
    const ReplyCase& c = GetParam();
    Answer(c.body, c.status, c.type);
    // Starts at a value no reply uses, so the check below proves that the HTTP status is handed
    // out for failed calls too.
    long status = 0;
    EXPECT_EQ(client->Noop(&status), c.noop);
    EXPECT_EQ(status, c.status);
    std::vector<PingAction> actions{PingAction(99)};
    EXPECT_EQ(client->GetPing(actions), c.pingOk);
    EXPECT_EQ(client->UpdateDeviceLogin(true, false, 1), c.login);
}

INSTANTIATE_TEST_SUITE_P(Replies, SoapReplyTest, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers both halves of handling secrets: the values must reach the caller or the server
// unchanged, and must not appear in the log.
TEST_F(SoapClientTest, RegisterTakesItsValuesAndKeepsSecretsOutOfTheLog)
{
    Answer(Reply("Register", "<item><key>certificate</key><value>Q0VSVA-cert-bytes</value></item>"
                             "<item><key>password</key><value>Reg-Pass-991</value></item>"
                             "<item><key>password</key><value>second</value></item>"
                             "<item><key>registrationCode</key><value></value></item>"));
    // The old values show that every output is overwritten. The code ends up empty because the
    // reply holds an empty value for it, and the first of the two passwords wins.
    std::wstring certificate = L"old", password = L"old", code = L"old";
    ASSERT_TRUE(client->Register(L"1", L"2", L"3", certificate, password, code));
    EXPECT_EQ(certificate, L"Q0VSVA-cert-bytes");
    EXPECT_EQ(password, L"Reg-Pass-991");
    EXPECT_EQ(code, L"");

    Answer(Reply("UpdateDevice", ""));
    EXPECT_EQ(client->SendUpdatesToServer(L"UpdateDevice", {{L"PROXY_SETTINGS", L"p:1|http|u|Proxy-Pw-5"}}),
              S_OK);
    // Confirms that the proxy password really was sent, so its absence from the log below comes
    // from masking and not from a request that lacked it.
    EXPECT_NE(Received().find("Proxy-Pw-5"), std::string::npos);

    const QString log = tbmtest::LogCapture::Text();
    // Without this check the three that follow would also pass on an empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("<m:Register>"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Reg-Pass-991")));
    EXPECT_FALSE(log.contains(QStringLiteral("Q0VSVA-cert-bytes")));
    EXPECT_FALSE(log.contains(QStringLiteral("Proxy-Pw-5")));
}

// A request without a method serializes to an empty body. The control character 0x01 is written as
// a numeric reference, next to the usual escapes for the ampersand and the less-than sign.
TEST(SoapElementTest, EscapedTextAndEmptyMethodOnTheWire)
{
    SoapRequest request;
    EXPECT_EQ(request.Serialize(), kHead + kTail);
    SoapElement* method = request.SetMethod("Ping", "", "m");
    request.AddParameter("t", "a&b<c\x01", method, "m");
    EXPECT_EQ(request.Serialize(), kHead + "<m:Ping><m:t>a&amp;b&lt;c&#x01;</m:t></m:Ping>" + kTail);
}

// Texts keep their entities after parsing, which is why the mappers decode them later. The walk
// over two children gives first, second, null and then second again, so a caller that needs the
// first child has to reset the iterator before each walk.
TEST(SoapElementTest, ReplyTextsStayEscapedAndIterationWraps)
{
    auto response = CSoapClient::ParseResponse("<e:Envelope xmlns:e=\"x\"><e:Body><ns1:R><k>a &amp; "
                                               "&lt;b&gt;</k><k>2</k></ns1:R></e:Body></e:Envelope>");
    ASSERT_TRUE(response);
    SoapElement* r = response->FindElement("R", "ns1", response.get());
    ASSERT_NE(r, nullptr);
    r->ResetIterator();
    SoapElement* first = r->GetNextChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), "a &amp; &lt;b&gt;");
    EXPECT_NE(r->GetNextChild(), nullptr);
    EXPECT_EQ(r->GetNextChild(), nullptr);
    // Without a reset the walk goes on at the second child.
    EXPECT_EQ(r->GetNextChild()->GetText(), "2");
}

// The wide reply must parse, and the deep one must be refused. Both sizes are chosen to exhaust
// the stack of code that recurses once per sibling or once per level.
TEST(SoapElementTest, HugeAndDeepRepliesAreSafe)
{
    // Many siblings: destroyed in a loop, not by recursion.
    std::string wide = "<e:Envelope xmlns:e=\"x\"><e:Body>";
    for (int i = 0; i < 200000; ++i)
        wide += "<i/>";
    wide += "</e:Body></e:Envelope>";
    auto response = CSoapClient::ParseResponse(wide);
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->IsFault());
    // Frees the tree inside the test, so trouble in the destructor shows up here.
    response.reset();

    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    EXPECT_FALSE(CSoapClient::ParseResponse(deep));
}

// Joins the given number of copies; zero or a negative count gives an empty text.
std::string Repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

struct RefusedCase
{
    const char* name;
    // A function, so the large texts are built only when their test runs. Bodies with a NUL or a
    // cut sequence give their length where needed: "<a>x", the NUL and "<b>" make 8 bytes, and a
    // plain literal would end at the NUL.
    std::function<std::string()> body;
};

// Replies crafted to pass a guard that counts tags by their characters, or to
// lead the parser past the end of the text.
const RefusedCase kRefused[] = {
    {"QuotedSlashBeforeEveryTagEnd", [] { return Repeat("<a b='/>'>", 40000); }},
    {"QuotedSlashWithClosingTags", [] { return Repeat("<a b=\"/>\">", 1000) + Repeat("</a>", 1000); }},
    {"EndTagsInsideAComment",
     [] { return "<!--" + Repeat("</a>", 1000) + "-->" + Repeat("<a>", 1000) + Repeat("</a>", 1000); }},
    {"EndTagsInsideCdata",
     [] { return "<r><![CDATA[" + Repeat("</a>", 1000) + "]]>" + Repeat("<a>", 1000) + "</r>"; }},
    {"EndTagsInsideAnInstruction", [] { return "<?pi " + Repeat("</ ", 1000) + "?>" + Repeat("<a>", 1000); }},
    {"EndTagsInsideTheDeclaration",
     [] { return "<?xml version='" + Repeat("</a>", 1000) + "'?>" + Repeat("<a>", 1000); }},
    {"DeclarationQuoteOpenPastItsEnd", [] { return "<?xml x='>' " + Repeat("<a>", 1000) + " '?><r/>"; }},
    {"EndTagsInsideADoctype",
     [] { return "<!DOCTYPE r " + Repeat("</ ", 1000) + ">" + Repeat("<a>", 1000); }},
    {"DeeperThanTheLimit", [] { return Repeat("<d>", CSoapClient::kMaxDepth + 1); }},
    {"CutInsideAUtf8Sequence", [] { return std::string("<?xml version=\"1.0\"?><a>\xF0", 25); }},
    {"CutInsideAUtf8SequenceInAName", [] { return std::string("<a\xE2\x82"); }},
    {"OverlongUtf8", [] { return std::string("<a>\xC0\xBC</a>"); }},
    {"Utf8Surrogate", [] { return std::string("<a>\xED\xA0\x80</a>"); }},
    {"NulInside", [] { return std::string("<a>x\0<b>", 8); }},
    {"EnvelopeThenGarbage", [] { return std::string("<SOAP-ENV:Envelope><<<&&& garbage"); }},
    {"LargerThanTheLimit", [] { return "<a>" + std::string(CSoapClient::kMaxReplyBytes, 'x') + "</a>"; }},
};

class RefusedReplyTest : public ::testing::TestWithParam<RefusedCase>
{
};

// Each body must get a reason and no response. In the quoted-slash cases every tag opens a level
// although "/>" stands inside its attribute. C0 BC is a two-byte spelling of the less-than sign,
// and ED A0 80 encodes the surrogate U+D800. In the size case the filler alone reaches the limit
// and the tags add 7 bytes.
TEST_P(RefusedReplyTest, NeverReachesTheParser)
{
    const std::string body = GetParam().body();
    EXPECT_NE(CSoapClient::RefusalReason(body), nullptr);
    EXPECT_FALSE(CSoapClient::ParseResponse(body));
}

INSTANTIATE_TEST_SUITE_P(Crafted, RefusedReplyTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the refused cases: the guard must not turn away valid but unusual replies.
TEST(SoapReplyGuardTest, ReadableRepliesStillParse)
{
    // Covers a byte order mark, quoted attributes holding ">" or an end tag, and an end tag with a
    // space before its bracket. In the third reply the envelope and body plus kMaxDepth - 2
    // elements reach the limit exactly; its 198 end tags balance the opened ones when kMaxDepth is
    // 200. The last has thousands of siblings, which add no depth.
    const std::string replies[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding='UTF-8' ?>\n<e:Envelope "
        "xmlns:e=\"x\"><e:Body/></e:Envelope>",
        "<e:Envelope a=\"1>2\" b='</e:Envelope>' c=\"/>\"><e:Body><t>caf\xC3\xA9 "
        "\xF0\x9F\x94\x92</t></e:Body>"
        "</e:Envelope>",
        "<e:Envelope><e:Body>" + Repeat("<d>", CSoapClient::kMaxDepth - 2) + Repeat("</d >", 198) +
            "</e:Body></e:Envelope>",
        "<e:Envelope><e:Body>" + Repeat("<i v=x/><j/>", 1000) + "</e:Body></e:Envelope>",
    };
    for (const std::string& body : replies)
    {
        // Only the first 80 bytes go into the message, as some of these bodies are long.
        EXPECT_EQ(CSoapClient::RefusalReason(body), nullptr) << body.substr(0, 80);
        auto response = CSoapClient::ParseResponse(body);
        ASSERT_TRUE(response) << body.substr(0, 80);
        EXPECT_TRUE(response->IsEnvelope());
    }
}

// Sends bad replies over the real connection, so the result codes and the log are checked as well
// as the guard.
TEST_F(SoapClientTest, RefusedAndShapelessRepliesAreFailedCallsWithTheirReasonLogged)
{
    // The oversized reply fails as a transfer and not as a parse error, hence its different code.
    // The last two bodies are well formed but lack an envelope or a body, so they are rejected for
    // their shape.
    struct
    {
        std::string body;
        // A fragment of the logged reason; it also labels the case in failure messages.
        const char* logged;
        HRESULT result;
    } const cases[] = {
        {Repeat("<a b='/>'>", 40000), "nested too deeply", E_FAIL},
        {std::string("<?xml version=\"1.0\"?><a>\xF0", 25), "not valid UTF-8", E_FAIL},
        {"<a>" + std::string(CSoapClient::kMaxReplyBytes, 'x') + "</a>", "larger than",
         HtmlClient::kTransferFailed},
        {"<SOAP-ENV:Envelope><<<&&& garbage", "markup other than elements", E_FAIL},
        {"<html><body>maintenance</body></html>", "no SOAP envelope", E_FAIL},
        {"<e:Envelope xmlns:e=\"x\"><e:Header/></e:Envelope>", "no SOAP envelope", E_FAIL},
    };
    for (const auto& c : cases)
    {
        Answer(c.body);
        std::vector<PingAction> actions;
        EXPECT_FALSE(client->GetPing(actions)) << c.logged;
        EXPECT_EQ(client->Noop(nullptr), c.result) << c.logged;
        EXPECT_TRUE(tbmtest::LogCapture::Text().contains(QString::fromLatin1(c.logged))) << c.logged;
    }
}

// Four items give one entry: "a" keeps 1 and ignores 2, "b" is skipped for its empty value, and
// the last item has no key.
TEST(SoapMappingTest, SettingsKeepTheFirstValueAndSkipEmptyOnes)
{
    auto response = CSoapClient::ParseResponse(
        Reply("X", "<item><key>a</key><value>1</value></item><item><key>a</key><value>2</value></item>"
                   "<item><key>b</key><value></value></item><item><value>3</value></item>"));
    ASSERT_TRUE(response);
    std::vector<SoapElement*> results = response->GetResults("X");
    ASSERT_EQ(results.size(), 4u);
    std::map<std::wstring, std::wstring> map;
    CSoap2Settings().Map(results, map);
    EXPECT_EQ(map.size(), 1u);
    // Indexing would insert a missing key, so the size is checked before this line.
    EXPECT_EQ(map[L"a"], L"1");
    // Map uses up the list it is given, so a caller cannot map the same results twice.
    EXPECT_TRUE(results.empty());

    // One element, or three, under the response: no results.
    auto one = CSoapClient::ParseResponse(
        "<e:Envelope xmlns:e=\"x\"><e:Body><ns1:XResponse><i/></ns1:XResponse></e:Body></e:Envelope>");
    EXPECT_TRUE(one->GetResults("X").empty());
}

// Supplies a property bag on a fake device with erased flash, so each test starts without a stored
// TRMC_URL.
class EndpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bound = std::make_unique<storetest::BoundFake>(storetest::ErasedFlash());
        ASSERT_EQ(bag.Init(&bound->proxy, nullptr), S_OK);
    }
    // Declared before the bag and so destroyed after it, since the bag is given the address of its
    // proxy in SetUp.
    std::unique_ptr<storetest::BoundFake> bound;
    PropertyBagHddV2 bag;
};

// Neither URL contains the port, which is available only through Port; callers have to pass it
// along themselves, as the SOAP client's constructor expects.
TEST_F(EndpointTest, HostAndPortFromTrmcUrl)
{
    ServerEndpoint endpoint;
    ASSERT_EQ(bag.SetStringProperty(TRMC_URL, L"trmc.corp.example:8443"), S_OK);
    endpoint.InitServerSettings(bag);
    EXPECT_EQ(endpoint.Host(), L"trmc.corp.example");
    EXPECT_EQ(endpoint.Port(), 8443);
    EXPECT_EQ(endpoint.SecureServiceUrl(), L"https://trmc.corp.example/ws/webservice.php");
    EXPECT_EQ(endpoint.RegistrationServiceUrl(), L"https://trmc.corp.example//wsf/webservice.php");

    // The same endpoint object is used again, so a port of 8443 left over from the first call
    // would show.
    ASSERT_EQ(bag.SetStringProperty(TRMC_URL, L"trmc.corp.example"), S_OK);
    endpoint.InitServerSettings(bag);
    EXPECT_EQ(endpoint.Port(), 443);

    // With the property gone, the host must come from the deployment settings and not from the
    // previous call.
    ASSERT_TRUE(bag.DeleteProperty(TRMC_URL));
    endpoint.InitServerSettings(bag);
    EXPECT_EQ(endpoint.Host(), quor::Utf8ToWString(HtmlClient::GetDeployment().managementHost));
    EXPECT_EQ(endpoint.Port(), 443);
}
} // namespace
