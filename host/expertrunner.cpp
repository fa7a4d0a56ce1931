/*
 * Runs one expert's command. It refuses when the expert's state lacks the Enabled flag, and turns
 * any exception into a message that names the expert's ID.
 */
#include "expertrunner.h"

#include "expertintf.h"

#include <exception>

bool ExecuteExpert(TIExpert *expert, QString *error)
{
    const QString id = QString::fromUtf8(expert->GetIDString());
    if (!expert->GetState().testFlag(TExpertStateFlag::Enabled)) {
        *error = QStringLiteral("The expert \"%1\" is disabled.").arg(id);
        return false;
    }
    try {
        expert->Execute();
        return true;
    } catch (const std::exception &e) {
        *error = QStringLiteral("The expert \"%1\" failed: %2").arg(id, QString::fromUtf8(e.what()));
    } catch (...) {
        *error = QStringLiteral("The expert \"%1\" failed with an unknown exception.").arg(id);
    }
    // Both catch handlers fall through to here, so no exception leaves this function.
    return false;
}
