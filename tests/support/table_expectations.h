// What the apply filter's table holds, checked the same way on the static
// table natively and on the one the built DLL returns under wine.
#pragma once

#include "host/filter_table.h"

void ExpectApplyTable(const FilterTable& table);
