// The SOAP message layer's element tree: the request envelope the server
// receives, and the parsed reply with its fault test and results.
#pragma once

#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

enum SoapElementKind : int
{
    kSoapEnvelope = 1,
    kSoapHeader = 2,
    kSoapBody = 3,
    kSoapFault = 4,
    kSoapElement = 5
};

class SoapElement
{
public:
    // A null prefix gives "soap", a null name an empty one.
    SoapElement(SoapElementKind kind, const char* name, const char* prefix);
    // The element and its subtree from a parsed element.
    explicit SoapElement(const TiXmlElement& element);
    virtual ~SoapElement();
    SoapElement(const SoapElement&) = delete;
    SoapElement& operator=(const SoapElement&) = delete;

    const std::string& GetPrefix() const { return prefix_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetText() const { return text_; }
    SoapElementKind GetKind() const { return kind_; }
    void SetText(const std::string& text) { text_ = text; }
    // prefix:name, or the name alone without a prefix.
    std::string GetQualifiedName() const;

    // Takes ownership.
    void AddChild(SoapElement* child);
    bool HasChildren() const { return firstChild_ != nullptr; }
    // Every walk over the children starts with ResetIterator: after the last
    // child GetNextChild answers null and starts over at the first.
    void ResetIterator() { cursor_ = nullptr; }
    SoapElement* GetNextChild();
    // The children in order, without touching the cursor.
    std::vector<SoapElement*> Children() const;

    // A new TinyXML tree of this element, owned by the caller.
    TiXmlElement* ToXml() const;

private:
    void SetQualifiedName(const std::string& tag);

    std::string prefix_;
    std::string name_;
    std::string text_;
    SoapElementKind kind_ = kSoapElement;
    SoapElement* firstChild_ = nullptr;
    SoapElement* lastChild_ = nullptr;
    SoapElement* cursor_ = nullptr;
    SoapElement* next_ = nullptr;
};

class SoapRequest : public SoapElement
{
public:
    SoapRequest();
    ~SoapRequest() override;

    // A method element appended to the body; owned by the request.
    SoapElement* SetMethod(const std::string& name, const std::string& text, const std::string& prefix);
    SoapElement* AddParameter(const std::string& name, const std::string& text, SoapElement* parent,
                              const std::string& prefix);
    // One line: the declaration, then the envelope.
    std::string Serialize() const;

private:
    SoapElement* envelope_;
    SoapElement* body_;
};

class SoapResponse : public SoapElement
{
public:
    explicit SoapResponse(const TiXmlDocument& document);
    ~SoapResponse() override;

    // A null prefix means "soap". The first element under `start`, depth
    // first, whose name and prefix match exactly; `start` itself is not compared.
    SoapElement* FindElement(const std::string& name, const char* prefix, SoapElement* start) const;
    // The root is an envelope holding a body.
    bool IsEnvelope() const;
    bool IsFault() const;
    // The children of the first element found under the body.
    std::vector<SoapElement*> FindChildren(const std::string& name, const std::string& prefix) const;
    // The items of "ns1:<method>Response": the children of its second of
    // exactly two elements; any other shape gives none.
    std::vector<SoapElement*> GetResults(const std::string& methodName) const;

private:
    SoapElement* envelope_ = nullptr;
    SoapElement* body_ = nullptr;
};
