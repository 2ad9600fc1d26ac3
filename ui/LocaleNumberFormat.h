#pragma once

#include "NumberFormat.h"

class QLocale;

// How the locale writes numbers, for the run to read the field texts by.
NumberFormat LocaleNumberFormat(const QLocale& locale);
