#pragma once

#include "sim/NumberFormat.h"

class QLocale;

namespace spiketrace {

// How the locale writes numbers, for the run to read the field texts by.
NumberFormat LocaleNumberFormat(const QLocale& locale);

}  // namespace spiketrace
