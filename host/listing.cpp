/*
 * Formats the loaded packages and the registered experts as plain text, one labelled field per
 * line, with sub-fields indented. Each report is built in a QString through a QTextStream. Styles
 * and states print as their raw number followed by a readable name, so a value the names do not
 * cover still shows. Version-block values go through VersionValueText, and each expert's package
 * name comes from the registry.
 */
#include "listing.h"

#include "expertintf.h"
#include "expertregistry.h"
#include "packageloader.h"
#include "versionblock.h"

#include <QTextStream>

#include <iterator>

QString DescribeStyle(int style)
{
    static const char *const names[] = {"menu command", "form wizard", "project wizard", "add-in"};
    // The bounds check makes any number outside the table read as unknown: 2 gives "2 (project
    // wizard)", while 7 or -1 give "7 (unknown)" and "-1 (unknown)".
    const QString name = style >= 0 && style < int(std::size(names)) ? QString::fromLatin1(names[style])
                                                                       : QStringLiteral("unknown");
    return QStringLiteral("%1 (%2)").arg(style).arg(name);
}

QString DescribeState(unsigned state)
{
    const TExpertState flags = TExpertState::fromInt(state);
    QStringList names;
    // Enabled always gets a word, either enabled or disabled, while Checked is named only when
    // set. So a state with only Checked reads "disabled, checked".
    names.append(flags.testFlag(TExpertStateFlag::Enabled) ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    if (flags.testFlag(TExpertStateFlag::Checked))
        names.append(QStringLiteral("checked"));
    return QStringLiteral("%1 (%2)").arg(state).arg(names.join(QLatin1String(", ")));
}

QString ListPackages(const QList<PackageInfo> &packages)
{
    QString text;
    QTextStream out(&text);
    for (const PackageInfo &p : packages) {
        out << "Package " << p.fileName << '\n'
            << "  Description: " << p.description << '\n'
            << "  Version: " << p.version << '\n'
            << "  Design-only: " << (p.designOnly ? "yes" : "no") << '\n'
            << "  Requires: " << p.requiredRuntime << '\n'
            << "  Units: " << p.units.join(QLatin1String(", ")) << '\n'
            << "  Version block:" << '\n';
        // Version-block entries sit one level deeper than the package fields, under their own
        // heading line.
        for (auto it = p.versionInfo.begin(); it != p.versionInfo.end(); ++it)
            out << "    " << it.key() << ": " << VersionValueText(it.value()) << '\n';
    }
    return text;
}

QString ListExperts(const QList<TIExpert *> &experts)
{
    QString text;
    QTextStream out(&text);
    for (TIExpert *e : experts) {
        // The glyph is fetched once and used both for the null check and for its size, such as
        // "16x16", or "none" when it is null.
        const QImage glyph = e->GetGlyph();
        out << "Expert " << QString::fromUtf8(e->GetIDString()) << '\n'
            << "  Name: " << QString::fromUtf8(e->GetName()) << '\n'
            << "  Author: " << QString::fromUtf8(e->GetAuthor()) << '\n'
            << "  Comment: " << QString::fromUtf8(e->GetComment()) << '\n'
            << "  Page: " << QString::fromUtf8(e->GetPage()) << '\n'
            << "  Menu text: " << QString::fromUtf8(e->GetMenuText()) << '\n'
            << "  Style: " << DescribeStyle(int(e->GetStyle())) << '\n'
            << "  State: " << DescribeState(e->GetState().toInt()) << '\n'
            << "  Glyph: "
            << (glyph.isNull() ? QStringLiteral("none") : QStringLiteral("%1x%2").arg(glyph.width()).arg(glyph.height()))
            << '\n'
            << "  Package: " << ExpertRegistry::packageOf(e) << '\n';
    }
    return text;
}
