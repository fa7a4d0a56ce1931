// Renders the links dialog as a user first sees it, with the default links
// and the third one picked, into a PNG file; given a second file name, the
// same dialog with its context menu open on that entry; given a third, the
// dialog filtering a longer list, its last match selected; given a fourth,
// a list whose sites' icons are kept and whose check found one link dead
// and one moved, the dead one's tooltip shown.
#include "linkdialog.h"
#include "linkfile.h"
#include "linkfilename.h"
#include "linkfindings.h"
#include "linkform.h"
#include "siteiconcache.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

namespace {

bool save(const QImage &image, const char *fileName)
{
    if (image.save(QString::fromLocal8Bit(fileName)))
        return true;
    std::fprintf(stderr, "cannot write %s\n", fileName);
    return false;
}

// The dialog with the open menu (or a tooltip) drawn where it shows on screen.
QImage withMenu(QWidget *form, QWidget *menu)
{
    const QRect menuRect = menu->geometry();
    const QRect all = QRect(form->mapToGlobal(QPoint(0, 0)), form->size()).united(menuRect);
    QImage image(all.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(form->mapToGlobal(QPoint(0, 0)) - all.topLeft(), form->grab());
    painter.drawPixmap(menuRect.topLeft() - all.topLeft(), menu->grab());
    return image;
}

void press(QWidget *widget, Qt::Key key, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &event);
}

// More links than the list shows, filtered by what they share, the last
// match selected: it shows above the filter bar.
bool filtered(const char *fileName)
{
    QFile file(LinkFileName);
    if (!file.open(QIODevice::Append))
        return false;
    for (int i = 1; i <= 12; ++i)
        file.write(QStringLiteral("Project page %1|https://project%1.example.org/\r\n").arg(i).toUtf8());
    file.close();
    TLinkForm form(LinkFileName);
    form.show();
    auto *list = form.findChild<QListView *>(QStringLiteral("lbLinks"));
    list->setFocus();
    for (const QChar c : QStringLiteral("org"))
        press(list, Qt::Key_unknown, QString(c));
    press(list, Qt::Key_End);
    QApplication::processEvents();
    return save(form.grab().toImage(), fileName);
}

// A site's icon as a browser would hand it over: a rounded square of its
// colour with its initial, as PNG bytes.
QByteArray drawnIcon(const QColor &colour, QChar initial)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(21);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(initial));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A list of sites with their icons kept and a check's findings, one link
// dead and one moved, the dead one under the pointer with its tooltip.
bool withIconsAndFindings(const QString &folder, const char *fileName)
{
    const QString links = folder + QStringLiteral("/icons/VdTolvane.dat");
    struct Site
    {
        const char *description;
        const char *url;
        QColor colour;
    };
    const Site sites[] = {
        {"Qt documentation", "https://doc.qt.io/qt-6/", QColor(0x41, 0xcd, 0x52)},
        {"KDE API reference", "https://api.kde.org/", QColor(0x1d, 0x99, 0xf3)},
        {"CMake reference", "https://cmake.org/cmake/help/latest/", QColor(0x06, 0x4f, 0x8c)},
        {"Debian packages", "https://packages.debian.org/", QColor(0xd7, 0x0a, 0x53)},
        {"Team wiki", "http://wiki.example.org/", QColor(0xe6, 0x7e, 0x22)},
        {"cppreference", "https://en.cppreference.com/", QColor(0x55, 0x55, 0x55)},
        {"Old build notes", "https://builds.example.net/notes.html", QColor(0x8e, 0x44, 0xad)},
    };
    QByteArray bytes = QByteArray(AnchorLink().data(), qsizetype(AnchorLink().size())) + "\r\n";
    const SiteIconCache cache;
    for (const Site &site : sites) {
        bytes += QByteArray(site.description) + '|' + site.url + "\r\n";
        QString why;
        if (!cache.store(QUrl(QString::fromLatin1(site.url)), drawnIcon(site.colour, QChar(QLatin1Char(site.description[0])).toUpper()), &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return false;
        }
    }
    QFile file(links);
    if (!QDir().mkpath(folder + QStringLiteral("/icons")) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();

    const QDateTime checked = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    const LinkLine dead{sites[6].description, sites[6].url};
    const LinkLine moved{sites[4].description, sites[4].url};
    std::vector<LinkLine> tried;
    for (const Site &site : sites)
        tried.push_back({site.description, site.url});
    LinkFindings findings;
    findings.replace(tried, {{LinkFinding::Kind::Dead, dead, QStringLiteral("HTTP 404 Not Found"), checked},
                             {LinkFinding::Kind::Moved, moved, QStringLiteral("https://wiki.example.org/start"), checked}});
    QString why;
    if (!findings.write(links, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }

    TLinkForm form(links);
    form.show();
    auto *list = form.findChild<QListView *>(QStringLiteral("lbLinks"));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QApplication::processEvents();
    // The tooltip as hovering the dead link shows it, drawn where it shows.
    const QRect row = list->visualRect(list->model()->index(7, 0));
    const QPoint at = row.center() - QPoint(row.width() / 5, 0);
    QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &hover);
    QApplication::processEvents();
    QWidget *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    }
    if (!tip) {
        std::fprintf(stderr, "no tooltip on the dead link\n");
        return false;
    }
    return save(withMenu(&form, tip), fileName);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s DIALOG.png [MENU.png [FILTER.png [ICONS.png]]]\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    // No icons or findings but the pictures' own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    LinkDialogInitialization();
    LinkFileName = dir.filePath(QStringLiteral("VdTolvane.dat"));

    TLinkForm form(LinkFileName);
    if (!form.isLoaded()) {
        std::fprintf(stderr, "%s\n", qPrintable(form.loadError()));
        return 1;
    }
    form.show();
    auto *list = form.findChild<QListView *>(QStringLiteral("lbLinks"));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(2, 0)); // as a click would: the status bar shows its URL
    QApplication::processEvents();
    if (!save(form.grab().toImage(), argv[1]))
        return 1;
    if (argc == 2)
        return 0;

    // The Menu key opens the menu in its own loop; it is drawn once shown.
    bool saved = false;
    QTimer::singleShot(100, &form, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            saved = save(withMenu(&form, menu), argv[2]);
            menu->close();
        }
    });
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    QApplication::sendEvent(list, &menuKey);
    if (!saved)
        return 1;
    if (argc == 3)
        return 0;
    if (!filtered(argv[3]))
        return 1;
    if (argc == 4)
        return 0;
    return withIconsAndFindings(dir.path(), argv[4]) ? 0 : 1;
}
