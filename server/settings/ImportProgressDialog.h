#pragma once
// The message import's modal progress: the records run on a worker thread while a dialog
// shows how many of the count are done. It cannot be closed while the worker runs; when the
// program ends meanwhile (its event loops are left), the worker is asked to stop, finishes
// its current record and is joined before Run returns, so before the engine stops.

#include "server/app/strings/StringTable.h"
#include "server/settings/MessageImport.h"

class QWidget;

class ImportProgressDialog final : public ProgressRunner {
public:
    ImportProgressDialog(const AppStrings& strings, QWidget* parent) : strings_(strings), parent_(parent) {}
    void Run(std::size_t total, const std::function<void(ImportProgress&)>& job) override;

private:
    const AppStrings& strings_;
    QWidget* parent_;
};
