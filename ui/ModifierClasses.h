// The class IDs of the pane modifiers and icon panes: 'ZDsM', 'ZCtM',
// 'IcRP', 'IrBB'.
#pragma once

void RegisterModifierClasses();
