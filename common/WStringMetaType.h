// Wide texts travel in queued signals; every header that needs them as a
// meta-type includes this one, so the declaration exists once.
#pragma once

#include <QMetaType>

#include <string>

Q_DECLARE_METATYPE(std::wstring)
