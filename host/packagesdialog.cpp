/*
 * Shows the loaded packages as a tree. There is one top item per package with its file name and
 * description, its fields as child rows, and a nested "Version block" item with one row per entry.
 */
#include "packagesdialog.h"

#include "packageloader.h"
#include "ui_packagesdialog.h"
#include "versionblock.h"

#include <QFileInfo>

namespace {

void addRow(QTreeWidgetItem *parent, const QString &name, const QString &value)
{
    // The new item is added to its parent on construction and owned by it, so the returned pointer
    // need not be kept.
    new QTreeWidgetItem(parent, {name, value});
}

} // namespace

PackagesDialog::PackagesDialog(const QList<PackageInfo> &packages, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PackagesDialog>())
{
    ui->setupUi(this);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (const PackageInfo &p : packages) {
        // The top row shows only the file's name; the full path is in the File row beneath it.
        auto *item = new QTreeWidgetItem(ui->packageTree, {QFileInfo(p.fileName).fileName(), p.description});
        addRow(item, tr("File"), p.fileName);
        addRow(item, tr("Description"), p.description);
        addRow(item, tr("Version"), p.version);
        addRow(item, tr("Design-only"), p.designOnly ? tr("yes") : tr("no"));
        addRow(item, tr("Requires"), p.requiredRuntime);
        addRow(item, tr("Units"), p.units.join(QLatin1String(", ")));
        auto *block = new QTreeWidgetItem(item, {tr("Version block")});
        for (auto it = p.versionInfo.begin(); it != p.versionInfo.end(); ++it)
            addRow(block, it.key(), VersionValueText(it.value()));
    }
    // Expanded first, so that the names of the version block count too.
    ui->packageTree->expandAll();
    ui->packageTree->resizeColumnToContents(0);
}

PackagesDialog::~PackagesDialog() = default;
