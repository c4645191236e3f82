// Building, writing and reading SOAP element trees with TinyXML.
#include "SoapElement.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>

namespace
{
const char* const kEnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";

// Expects the name without its prefix and ignores case, so "Body" and "BODY" are the same kind.
// The argument is a copy because it is lowered in place; unsigned char keeps negative values away
// from tolower.
SoapElementKind KindOf(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "envelope")
        return kSoapEnvelope;
    if (name == "header")
        return kSoapHeader;
    if (name == "body")
        return kSoapBody;
    if (name == "fault")
        return kSoapFault;
    return kSoapElement;
}
} // namespace

SoapElement::SoapElement(SoapElementKind kind, const char* name, const char* prefix)
    : prefix_(prefix ? prefix : "soap"), name_(name ? name : ""), kind_(kind)
{
}

// Builds the subtree recursively. An element keeps either text or children, decided by its first
// node: for "<a>hi<b/></a>" the text is "hi" and b is not read. The name has to be split first,
// since the kind is derived from it.
SoapElement::SoapElement(const TiXmlElement& element)
{
    SetQualifiedName(element.ValueStr());
    const TiXmlNode* first = element.FirstChild();
    if (first && first->ToText())
    {
        // The text as TinyXML writes it: escaped, or inside its CDATA markers.
        std::string written;
        written << *first->ToText();
        text_ = written;
    }
    else
    {
        for (const TiXmlElement* child = element.FirstChildElement(); child;
             child = child->NextSiblingElement())
            AddChild(new SoapElement(*child));
    }
    kind_ = KindOf(name_);
}

SoapElement::~SoapElement()
{
    // A loop, not recursion: a reply with very many elements must not
    // exhaust the stack.
    std::vector<SoapElement*> pending;
    // Only the children are taken up, not this element's own next_: siblings belong to the
    // parent's list.
    if (firstChild_)
        pending.push_back(firstChild_);
    while (!pending.empty())
    {
        SoapElement* element = pending.back();
        pending.pop_back();
        if (element->firstChild_)
            pending.push_back(element->firstChild_);
        if (element->next_)
            pending.push_back(element->next_);
        // Both links are already on the pending list. Cutting them makes the nested destructor
        // find nothing to do, which keeps the call depth constant.
        element->firstChild_ = element->next_ = nullptr;
        delete element;
    }
}

void SoapElement::SetQualifiedName(const std::string& tag)
{
    // Splits at the first colon: "ns1:LoginResponse" becomes prefix "ns1" and name
    // "LoginResponse".
    const std::size_t colon = tag.find(':');
    if (colon == std::string::npos)
    {
        prefix_.clear();
        name_ = tag;
    }
    else
    {
        prefix_ = tag.substr(0, colon);
        name_ = tag.substr(colon + 1);
    }
}

std::string SoapElement::GetQualifiedName() const
{
    return prefix_.empty() ? name_ : prefix_ + ":" + name_;
}

// Appends through lastChild_, so order is kept without a walk. The sibling link lives in the child
// itself, so an element can be in one list only and must not be added twice.
void SoapElement::AddChild(SoapElement* child)
{
    if (lastChild_)
        lastChild_->next_ = child;
    else
        firstChild_ = child;
    lastChild_ = child;
}

// With children A and B successive calls give A, B, null, A. The cursor is stored in the element,
// so two walks over the same parent disturb each other; Children() avoids that.
SoapElement* SoapElement::GetNextChild()
{
    if (!firstChild_)
        return nullptr;
    if (!cursor_)
        return cursor_ = firstChild_;
    if (!cursor_->next_)
    {
        cursor_ = firstChild_;
        return nullptr;
    }
    return cursor_ = cursor_->next_;
}

std::vector<SoapElement*> SoapElement::Children() const
{
    std::vector<SoapElement*> children;
    for (SoapElement* child = firstChild_; child; child = child->next_)
        children.push_back(child);
    return children;
}

// LinkEndChild hands each new node to its parent, so deleting the returned root frees the whole
// tree.
TiXmlElement* SoapElement::ToXml() const
{
    auto* element = new TiXmlElement(GetQualifiedName());
    // Only the envelope declares the namespace, bound to its own prefix: "soap" gives the
    // attribute "xmlns:soap".
    if (kind_ == kSoapEnvelope)
        element->SetAttribute("xmlns:" + prefix_, kEnvelopeNamespace);
    if (firstChild_)
    {
        for (SoapElement* child = firstChild_; child; child = child->next_)
            element->LinkEndChild(child->ToXml());
    }
    else
    {
        // Also when empty, so that every element has an opening and a closing tag.
        element->LinkEndChild(new TiXmlText(text_));
    }
    return element;
}

// The request itself is a nameless holder that is never written out. It owns the envelope through
// AddChild; envelope_ and body_ are plain pointers into that tree, freed by the base destructor.
SoapRequest::SoapRequest() : SoapElement(kSoapElement, nullptr, nullptr)
{
    envelope_ = new SoapElement(kSoapEnvelope, "Envelope", "soap");
    body_ = new SoapElement(kSoapBody, "Body", "soap");
    envelope_->AddChild(body_);
    AddChild(envelope_);
}

SoapRequest::~SoapRequest() = default;

SoapElement* SoapRequest::SetMethod(const std::string& name, const std::string& text,
                                    const std::string& prefix)
{
    auto* method = new SoapElement(kSoapElement, name.c_str(), prefix.c_str());
    method->SetText(text);
    body_->AddChild(method);
    return method;
}

// A null parent puts the parameter beside the method in the body. To nest it, pass the element
// returned by SetMethod or an earlier call.
SoapElement* SoapRequest::AddParameter(const std::string& name, const std::string& text, SoapElement* parent,
                                       const std::string& prefix)
{
    auto* parameter = new SoapElement(kSoapElement, name.c_str(), prefix.c_str());
    parameter->SetText(text);
    (parent ? parent : body_)->AddChild(parameter);
    return parameter;
}

std::string SoapRequest::Serialize() const
{
    // This switch is static in TinyXML: it applies to the whole process and also makes later
    // parsing keep runs of spaces.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    document.LinkEndChild(envelope_->ToXml());
    std::string text;
    // Streaming into a string prints without indentation or line breaks.
    text << document;
    return text;
}

SoapResponse::SoapResponse(const TiXmlDocument& document) : SoapElement(kSoapElement, nullptr, nullptr)
{
    const TiXmlElement* root = document.RootElement();
    // Without a root both pointers stay null; IsEnvelope and IsFault then answer false and the
    // searches come back empty.
    if (!root)
        return;
    envelope_ = new SoapElement(*root);
    AddChild(envelope_);
    // The body by name: a reply may carry a Header before it.
    for (SoapElement* child : envelope_->Children())
        if (child->GetName() == "Body")
        {
            body_ = child;
            break;
        }
}

SoapResponse::~SoapResponse() = default;

SoapElement* SoapResponse::FindElement(const std::string& name, const char* prefix, SoapElement* start) const
{
    if (!start)
        return nullptr;
    const std::string wanted = prefix ? prefix : "soap";
    // A search that found something returned in the middle of its walk and left the cursor there.
    // Without the reset the next search would skip the earlier children.
    start->ResetIterator();
    for (SoapElement* child = start->GetNextChild(); child; child = start->GetNextChild())
    {
        if (child->GetName() == name && child->GetPrefix() == wanted)
            return child;
        if (child->HasChildren())
        {
            // The search below moves the child's own cursor only.
            if (SoapElement* found = FindElement(name, prefix, child))
                return found;
        }
    }
    return nullptr;
}

bool SoapResponse::IsEnvelope() const
{
    // The names are compared exactly, but neither the prefix nor the namespace is checked.
    return envelope_ && envelope_->GetName() == "Envelope" && body_;
}

bool SoapResponse::IsFault() const
{
    // The fault is expected under the body's own prefix, whatever the server chose: "env:Body" is
    // searched for "env:Fault".
    return body_ && FindElement("Fault", body_->GetPrefix().c_str(), body_) != nullptr;
}

std::vector<SoapElement*> SoapResponse::FindChildren(const std::string& name, const std::string& prefix) const
{
    SoapElement* found = FindElement(name, prefix.c_str(), body_);
    return found ? found->Children() : std::vector<SoapElement*>();
}

std::vector<SoapElement*> SoapResponse::GetResults(const std::string& methodName) const
{
    // For method "List" this looks for "ns1:ListResponse" and takes the children of its second
    // element. The pointers belong to this response and must not outlive it.
    const std::vector<SoapElement*> parts = FindChildren(methodName + "Response", "ns1");
    return parts.size() == 2 ? parts[1]->Children() : std::vector<SoapElement*>();
}
