// The shared power settings file (PowerManagement.h): every program of the
// suite reads and changes it under a file lock. Kept apart from the
// power-management calls so that a program can switch spin-down without
// the IOKit model.
#pragma once

#include <map>

#include "platform/system/PowerManagement.h"

// The Power Manager's spin-down switch shares the file: one more line,
// "100 1" while some program keeps the disks spinning.
constexpr unsigned long kSpindownDisabledSetting = 100;

// Every setting, the defaults for those the file lacks.
std::map<unsigned long, unsigned long> ReadPowerSettings();
IOReturn StorePowerSetting(unsigned long type, unsigned long value);
