// The one operation by which a window re-applies the texts it sets in code
// after the user-interface language changed.
#pragma once

class IMultilangSupport
{
public:
    virtual ~IMultilangSupport() = default;

    virtual void Retranslate() = 0;
};
