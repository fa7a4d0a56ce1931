#include "linktranslation.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator> &installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

bool InstallLinkTranslation(const QString &folder, const QLocale &locale)
{
    RemoveLinkTranslation();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("tolvane"), QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

void RemoveLinkTranslation()
{
    if (!installed())
        return;
    QCoreApplication::removeTranslator(installed().get());
    installed().reset();
}

QString LinkTranslationFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tolvane/translations");
}
