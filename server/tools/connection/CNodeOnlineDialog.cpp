#include "server/tools/connection/CNodeOnlineDialog.h"

#include "server/dialogs/QtBarSink.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace nodeonline;

namespace {

constexpr int ICON = 16;

QPixmap Blank()
{
    QPixmap pm(ICON, ICON);
    pm.fill(Qt::transparent);
    return pm;
}

// Three stacked boxes: the root.
QPixmap StackedBoxes()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 90));
    for (int k = 0; k < 3; ++k) {
        p.setBrush(QColor(110 + 40 * k, 150 + 30 * k, 220));
        p.drawRect(2, 1 + 5 * k, 11, 3);
    }
    return pm;
}

// A circle in `fill` with a letter drawn as strokes: Y on line, X failing.
QPixmap Circle(QColor fill, bool cross)
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2));
    if (cross) {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    } else {
        p.drawLine(QPointF(5, 4), QPointF(8, 8));
        p.drawLine(QPointF(11, 4), QPointF(8, 8));
        p.drawLine(QPointF(8, 8), QPointF(8, 12.5));
    }
    return pm;
}

// A question mark: any other state.
QPixmap Question()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 140, 0), 2));
    p.drawArc(QRectF(4, 1.5, 8, 7), 160 * 16, -250 * 16);
    p.drawLine(QPointF(8, 8.5), QPointF(8, 11));
    p.drawPoint(QPointF(8, 14));
    return pm;
}

// The Exit button's picture: a door with an arrow leaving it.
QPixmap ExitPicture()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 30), 1.5));
    p.setBrush(QColor(200, 150, 90));
    p.drawRect(QRectF(2, 1.5, 7, 13));
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(QPointF(8, 8), QPointF(15, 8));
    p.drawLine(QPointF(12, 5), QPointF(15, 8));
    p.drawLine(QPointF(12, 11), QPointF(15, 8));
    return pm;
}

QIcon NodeIcon(int image)
{
    switch (image) {
    case NODE_IMAGE_ROOT: return QIcon(StackedBoxes());
    case NODE_IMAGE_ONLINE: return QIcon(Circle(QColor(30, 90, 210), false));
    case NODE_IMAGE_FAILING: return QIcon(Circle(QColor(210, 30, 30), true));
    default: return QIcon(Question());
    }
}

} // namespace

CNodeOnlineDialog::CNodeOnlineDialog(CNodeOnline& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    tree_ = Named(new QTreeWidget(Body()), IDC_TREE);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setIconSize(QSize(ICON, ICON));
    tree_->setMinimumSize(260, 320);
    layout->addWidget(tree_);
    bar_ = new QProgressBar(Body());
    bar_->setObjectName("nodeProgress");
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    auto* exit = Named(new QPushButton(QIcon(ExitPicture()), DialogText(IDC_EXIT), Body()), IDC_EXIT);
    connect(exit, &QPushButton::clicked, this, &CNodeOnlineDialog::reject);
    buttons->addWidget(exit);

    ShowProgress(logic_.Progress(), bar_);
    bar_->setRange(0, std::max(logic_.PolledCount(), 1));
    QTimer::singleShot(0, this, [this] {
        RequestRunner::Callbacks callbacks;
        callbacks.finished = [this] { ShowTree(); };
        Runner().Start([this] { logic_.OnInitDialog(); }, 0, std::move(callbacks));
    });
}


void CNodeOnlineDialog::reject()
{
    // The build stops; the dialog's end gives its request in flight up and joins the worker.
    logic_.Cancel();
    Runner().Cancel();
    QDialog::reject();
}

void CNodeOnlineDialog::AddItems(QTreeWidgetItem* parent, const NodeTreeItem& item)
{
    for (const NodeTreeItem& child : item.children) {
        auto* w = new QTreeWidgetItem(parent, {QString::fromStdString(child.text)});
        w->setIcon(0, NodeIcon(child.image));
        AddItems(w, child);
    }
}

void CNodeOnlineDialog::ShowTree()
{
    bar_->hide();
    if (!logic_.Built()) return;
    const NodeTreeItem& root = logic_.Tree();
    auto* top = new QTreeWidgetItem(tree_, {QString::fromStdString(root.text)});
    top->setIcon(0, NodeIcon(root.image));
    AddItems(top, root);
    shown_ = true;
}
