#include <gtest/gtest.h>

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/PimmoMascot.h"

#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QWidget>

namespace {

// A widget that paints three slices and has one real child button.
class SliceView final : public QWidget, public AccessibleItemSource {
public:
    SliceView() {
        AccessibleItems::install();
        resize(300, 100);
        button = new QPushButton(QStringLiteral("Back"), this);
        button->setGeometry(0, 0, 10, 10);
        for (int i = 0; i < 3; ++i) {
            items.push_back({QStringLiteral("/n/%1").arg(i), QAccessible::ListItem,
                             QRectF(100 * i, 20, 100, 80), QStringLiteral("Slice %1").arg(i),
                             QStringLiteral("Opens slice %1").arg(i), QStringLiteral("%1 GB").arg(i + 1),
                             i == 1});
        }
    }
    std::vector<AccessibleItem> accessibleItems() const override { return items; }
    void activateAccessibleItem(const QString& key) override { activated.push_back(key); }

    QPushButton* button;
    std::vector<AccessibleItem> items;
    std::vector<QString> activated;
};

}  // namespace

TEST(AccessibleItems, PaintedItemsAreChildrenWithTheirTexts) {
    SliceView view;
    view.show();
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->childCount(), 4);  // the button, then three slices
    EXPECT_EQ(host->child(0)->object(), view.button);

    QAccessibleInterface* slice = host->child(2);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->text(QAccessible::Name), QStringLiteral("Slice 1"));
    EXPECT_EQ(slice->text(QAccessible::Description), QStringLiteral("Opens slice 1"));
    EXPECT_EQ(slice->text(QAccessible::Value), QStringLiteral("2 GB"));
    EXPECT_EQ(slice->role(), QAccessible::ListItem);
    EXPECT_TRUE(slice->state().selected);
    EXPECT_FALSE(host->child(1)->state().selected);
    EXPECT_EQ(slice->parent(), host);
    EXPECT_EQ(host->indexOfChild(slice), 2);
    EXPECT_EQ(host->child(2), slice);  // the same object while the item stays
    EXPECT_EQ(slice->rect(), QRect(view.mapToGlobal(QPoint(100, 20)), QSize(100, 80)));
    const QPoint inThird = view.mapToGlobal(QPoint(250, 50));
    EXPECT_EQ(host->childAt(inThird.x(), inThird.y()), host->child(3));

    slice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view.activated, std::vector<QString>{QStringLiteral("/n/1")});
}

TEST(AccessibleItems, ItemsThatLeaveLoseTheirObjects) {
    SliceView view;
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&view);
    const QAccessible::Id gone = QAccessible::uniqueId(host->child(1));
    QAccessibleInterface* staying = host->child(3);
    view.items.erase(view.items.begin());
    AccessibleItems::notifyChanged(&view);
    EXPECT_EQ(host->childCount(), 3);
    EXPECT_EQ(QAccessible::accessibleInterface(gone), nullptr);
    EXPECT_EQ(host->child(2), staying);
    EXPECT_EQ(host->child(2)->text(QAccessible::Name), QStringLiteral("Slice 2"));
}

TEST(AccessibleItems, TheMascotPictureIsHidden) {
    PimmoMascot mascot(38);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&mascot);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(accessible->childCount(), 0);
}
