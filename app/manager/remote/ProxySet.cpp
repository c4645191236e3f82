// Copying and clearing a proxy without leaving its password behind.
#include "ProxySet.h"

namespace
{
void Wipe(std::string& text)
{
    volatile char* p = text.empty() ? nullptr : &text[0];
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
}
} // namespace

ProxySet& ProxySet::operator=(const ProxySet& other)
{
    if (this != &other)
    {
        // The assignment may give the old password's memory back.
        Wipe(password);
        address = other.address;
        type = other.type;
        user = other.user;
        password = other.password;
    }
    return *this;
}

ProxySet::~ProxySet()
{
    Wipe(password);
}

void ProxySet::Clear()
{
    Wipe(password);
    *this = ProxySet();
}
