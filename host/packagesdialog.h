#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class PackagesDialog;
}
struct PackageInfo;

// Lists the loaded packages: file, description, version block, design-only
// flag, required runtime and units.
class PackagesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PackagesDialog(const QList<PackageInfo> &packages, QWidget *parent = nullptr);
    ~PackagesDialog() override;

private:
    std::unique_ptr<Ui::PackagesDialog> ui;
};
