#include "server/dialogs/ToolDialog.h"

#include "server/dialogs/QtBarSink.h"
#include "server/dialogs/ToolStrings.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

int ControlId(const QWidget* w)
{
    const QString name = w->objectName();
    if (!name.startsWith("id")) return -1;
    bool ok = false;
    const int id = name.mid(2).toInt(&ok);
    return ok ? id : -1;
}

} // namespace

ToolDialog::ToolDialog(DialogLogic& logic, const AppStrings& strings, QWidget* parent)
    : QDialog(parent), logic_(logic), strings_(strings), realLink_(logic.Link()), realHost_(logic.Host()),
      runner_(ui_, realLink_, realHost_)
{
    logic_.Route(runner_.Link(), runner_.Host());
    setWindowTitle(DialogText("caption"));
    auto* outer = new QVBoxLayout(this);
    body_ = new QWidget(this);
    outer->addWidget(body_);
    auto* bottom = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setTextVisible(false);
    cancel_ = new QPushButton(Text(IDS_CANCEL), this);
    cancel_->setObjectName("cancelRequests");
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancel_);
    outer->addLayout(bottom);
    progress_->hide();
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { runner_.Cancel(); });
}

ToolDialog::~ToolDialog()
{
    End();
}

void ToolDialog::End()
{
    for (ToolDialog* inner : findChildren<ToolDialog*>()) inner->End();
    runner_.Shutdown();
    for (auto& step : std::exchange(atEnd_, {})) step();
    logic_.Route(realLink_, realHost_);
}

void ToolDialog::ShowProgress(BarProgress& progress, QProgressBar* bar, QLabel* line)
{
    progress.sink = PostToBar(bar);
    if (line) progress.textSink = PostToLabel(line);
    AtEnd([&progress] {
        progress.sink = nullptr;
        progress.textSink = nullptr;
    });
}

QWidget* ToolDialog::Control(int id) const
{
    return body_->findChild<QWidget*>(QString("id%1").arg(id));
}

QString ToolDialog::Text(std::string_view key) const
{
    return QString::fromStdString(strings_.Get(key));
}

QString ToolDialog::Text(int stringId) const
{
    return QString::fromStdString(strings_.Get(stringId));
}

QString ToolDialog::DialogText(std::string_view part) const
{
    return Text("dialog." + std::to_string(logic_.DialogId()) + "." + std::string(part));
}

void ToolDialog::PushControl(QWidget* w, const ControlState& c)
{
    w->setEnabled(c.enabled);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const QString t = QString::fromStdString(c.text);
        if (e->text() != t && !typedWhileBusy_.contains(e)) e->setText(t);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QSignalBlocker block(combo);
        // By content: a new list of the same length must not keep the old texts.
        bool same = combo->count() == static_cast<int>(c.items.size());
        for (int i = 0; same && i < combo->count(); ++i)
            same = combo->itemText(i).toStdString() == c.items[static_cast<std::size_t>(i)];
        if (!same) {
            combo->clear();
            for (const auto& item : c.items) combo->addItem(QString::fromStdString(item));
        }
        combo->setCurrentIndex(c.value);
    } else if (auto* time = qobject_cast<QTimeEdit*>(w)) {
        time->setTime(QTime(c.value / 60 % 24, c.value % 60));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->isCheckable()) {
            QSignalBlocker block(button);
            // A choice the logic clears entirely shows no radio checked.
            QButtonGroup* choice = button->group();
            const bool clearing = choice && choice->exclusive() && c.value == 0 && button->isChecked();
            if (clearing) choice->setExclusive(false);
            button->setChecked(c.value != 0);
            if (clearing) choice->setExclusive(true);
        }
        if (c.label) button->setText(QString::fromStdString(c.text));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (c.label) label->setText(QString::fromStdString(c.text));
    } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        QSignalBlocker block(slider);
        slider->setValue(c.value);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QSignalBlocker block(spin);
        spin->setValue(c.value);
    }
}

void ToolDialog::LayOut(const ControlTable& table, std::function<void(int)> activated)
{
    auto* sections = new QVBoxLayout(Body());
    sections->setContentsMargins(0, 0, 0, 0);   // the dialog's own margins hold
    const auto& starts = table.sections;
    std::vector<QGridLayout*> grids;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        grids.push_back(new QGridLayout);
        sections->addLayout(grids.back());
    }
    auto sectionOf = [&starts](int row) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), row) - starts.begin() - 1);
    };
    // A frame's box is made with its first cell, so that its controls keep the table's tab order.
    struct Box {
        QGroupBox* box = nullptr;
        QGridLayout* grid = nullptr;
    };
    std::vector<Box> boxes(table.frames.size());
    std::map<std::pair<std::size_t, int>, QButtonGroup*> choices;   // (section, frame or -1)
    auto run = [activated = std::move(activated)](int id) {
        if (activated) activated(id);
    };
    for (const ControlCell& cell : table.cells) {
        const std::size_t section = sectionOf(cell.row);
        QGridLayout* grid = grids[section];
        QWidget* parent = Body();
        int row = cell.row - starts[section];
        int column = cell.column;
        int frame = -1;
        for (std::size_t f = 0; f < table.frames.size(); ++f) {
            const ControlFrame& r = table.frames[f];
            if (cell.row < r.row || cell.row >= r.row + r.rows || cell.column < r.column || cell.column >= r.column + r.columns)
                continue;
            Box& b = boxes[f];
            if (!b.box) {
                b.box = new QGroupBox(DialogText(r.caption), Body());
                b.grid = new QGridLayout(b.box);
                grid->addWidget(b.box, r.row - starts[sectionOf(r.row)], 2 * r.column, r.rows, 2 * r.columns);
            }
            grid = b.grid;
            parent = b.box;
            row = cell.row - r.row;
            column = cell.column - r.column;
            frame = static_cast<int>(f);
            break;
        }
        const QString caption = cell.caption ? DialogText(cell.caption) : DialogText(cell.id);
        // A table column is two grid columns: a caption, then its control.
        const int col = 2 * column;
        QWidget* w = nullptr;
        bool captioned = false;
        switch (cell.kind) {
        case ControlKind::Edit: {
            auto* e = Named(new QLineEdit(parent), cell.id);
            e->setMaximumWidth(80);
            captioned = !caption.isEmpty();
            w = e;
            break;
        }
        case ControlKind::Combo: {
            auto* c = Named(new QComboBox(parent), cell.id);
            connect(c, &QComboBox::activated, this, [run, id = cell.id] { run(id); });
            captioned = !caption.isEmpty();
            w = c;
            break;
        }
        case ControlKind::Check:
        case ControlKind::Radio:
        case ControlKind::Button: {
            QAbstractButton* b = nullptr;
            if (cell.kind == ControlKind::Check) b = new QCheckBox(caption, parent);
            else if (cell.kind == ControlKind::Button) b = new QPushButton(caption, parent);
            else {
                b = new QRadioButton(caption, parent);
                QButtonGroup*& choice = choices[{section, frame}];
                if (!choice) choice = new QButtonGroup(this);
                choice->addButton(b);
            }
            connect(Named(b, cell.id), &QAbstractButton::clicked, this, [run, id = cell.id] { run(id); });
            w = b;
            break;
        }
        case ControlKind::Label: w = Named(new QLabel(caption, parent), cell.id); break;
        case ControlKind::Caption: w = new QLabel(caption, parent); break;
        case ControlKind::Time: w = Named(new QTimeEdit(parent), cell.id); break;
        case ControlKind::Progress: {
            auto* bar = Named(new QProgressBar(parent), cell.id);
            bar->setRange(0, 1);
            bar->setValue(0);
            w = bar;
            break;
        }
        case ControlKind::Slider: {
            auto* s = Named(new QSlider(Qt::Horizontal, parent), cell.id);
            connect(s, &QSlider::valueChanged, this, [run, id = cell.id] { run(id); });
            w = s;
            break;
        }
        case ControlKind::Spin: {
            auto* s = Named(new QSpinBox(parent), cell.id);
            connect(s, &QSpinBox::valueChanged, this, [run, id = cell.id] { run(id); });
            w = s;
            break;
        }
        }
        if (captioned) grid->addWidget(new QLabel(caption, parent), row, col);
        grid->addWidget(w, row, captioned ? col + 1 : col, 1, 2 * cell.span - (captioned ? 1 : 0));
    }
    sections->addStretch(1);
}

QPushButton* ToolDialog::OkRow(int okId, const QString& okText, int cancelId, const QString& cancelText)
{
    auto* layout = qobject_cast<QBoxLayout*>(Body()->layout());
    if (!layout) layout = new QVBoxLayout(Body());
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = Named(new QPushButton(okText, Body()), okId);
    auto* cancel = Named(new QPushButton(cancelText.isEmpty() ? Text(IDS_CANCEL) : cancelText, Body()), cancelId);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    return ok;
}

void ToolDialog::OkCancelRow(std::function<bool()> ok)
{
    QPushButton* button = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, ok = std::move(ok)] {
        bool close = false;
        Handle([&] { close = ok(); });
        if (close) accept();
    });
}

void ToolDialog::PushControls()
{
    for (const auto& [id, c] : logic_.Controls().All())
        if (QWidget* w = Control(id)) PushControl(w, c);
}

void ToolDialog::PullControls()
{
    DialogControls& controls = logic_.Controls();
    for (QWidget* w : body_->findChildren<QWidget*>()) {
        const int id = ControlId(w);
        if (id < 0) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            controls.SetText(id, e->text().toStdString());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            controls.SetValue(id, combo->currentIndex());
        } else if (auto* time = qobject_cast<QTimeEdit*>(w)) {
            controls.SetValue(id, time->time().hour() * 60 + time->time().minute());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->isCheckable()) controls.SetChecked(id, button->isChecked());
        } else if (auto* slider = qobject_cast<QSlider*>(w)) {
            controls.SetValue(id, slider->value());
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            controls.SetValue(id, spin->value());
        }
    }
}

void ToolDialog::Handle(const std::function<void()>& handler)
{
    if (Busy()) return;
    PullControls();
    handler();
    PushControls();
}

void ToolDialog::RunRequests(std::function<void()> handler, int total, std::function<void()> after)
{
    if (Busy()) return;
    PullControls();
    after_ = std::move(after);
    running_ = true;
    if (keepInput_.empty()) {
        body_->setEnabled(false);
    } else {
        // Everything but the kept edits (and what holds them) takes no input.
        auto kept = [this](const QWidget* w) {
            return std::any_of(keepInput_.begin(), keepInput_.end(),
                               [w](const QLineEdit* e) { return e == w || w->isAncestorOf(e) || e->isAncestorOf(w); });
        };
        for (QWidget* w : body_->findChildren<QWidget*>())
            if (w->isEnabled() && !kept(w)) {
                w->setEnabled(false);
                disabledForJob_.emplace_back(w);
            }
    }
    progress_->setRange(0, total > 0 ? total : 0);
    progress_->setValue(0);
    progress_->show();
    cancel_->show();
    RequestRunner::Callbacks callbacks;
    callbacks.progress = [this](int done, int) { progress_->setValue(std::min(done, progress_->maximum())); };
    callbacks.finished = [this] { Finish(); };
    runner_.Start(std::move(handler), total, std::move(callbacks));
}

void ToolDialog::Finish()
{
    running_ = false;
    progress_->hide();
    cancel_->hide();
    body_->setEnabled(true);
    for (const QPointer<QWidget>& w : std::exchange(disabledForJob_, {}))
        if (w) w->setEnabled(true);
    PushControls();
    typedWhileBusy_.clear();
    if (auto after = std::exchange(after_, {})) after();
}

void ToolDialog::KeepInputWhileBusy(QLineEdit* edit)
{
    keepInput_.push_back(edit);
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        if (running_) typedWhileBusy_.insert(edit);
    });
}

void ToolDialog::reject()
{
    if (running_) {
        runner_.Cancel();   // the job ends after its current request; the dialog stays
        return;
    }
    QDialog::reject();
}
