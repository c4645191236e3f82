// Loads the kit's style sheets and pictures from the compiled-in resources.
#pragma once

#include <QString>

namespace UiResources
{
// The style sheet ":/qss/<formName>StyleSheet.qss", empty when it is missing.
QString StyleSheet(const QString& formName);
// Makes sure the kit's resources are registered (they live in a static library).
void Init();
} // namespace UiResources
