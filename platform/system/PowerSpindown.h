// Power Manager: keeps the disks spinning while set (a long scan that
// reads them). The switch lives in the shared power settings file
// (PowerManagement.h), so every program of the suite sees it; nothing real
// changes on Linux.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

void SetSpindownDisable(Boolean setDisable);
Boolean IsSpindownDisabled();
