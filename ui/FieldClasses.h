// The class IDs of the toolkit's fields: 'Zedt', 'Zint', 'Zhex', 'ZOst'.
#pragma once

void RegisterFieldClasses();
