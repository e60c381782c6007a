// The class IDs of the suite's about box: 'QEBx' and 'CTeV'.
#pragma once

void RegisterAboutClasses();
