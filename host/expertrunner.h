#pragma once

#include <QString>

class TIExpert;

// Runs the expert's command once. False, with the reason, when it threw or
// is disabled; the expert keeps running either way.
bool ExecuteExpert(TIExpert *expert, QString *error);
