// The antivirus as the main window sees it lives with the antivirus windows.
#pragma once

#include "ui/AvUiManager.h"
