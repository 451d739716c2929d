#include <gtest/gtest.h>

#include "ViewKit/RollingText.h"

#include <QString>

#include <vector>

namespace {

// Pieces written as "before>after" for rolling ones and the plain text for still ones.
std::vector<QString> describe(const QString& before, const QString& after) {
    std::vector<QString> out;
    for (const RollingText::Piece& piece : RollingText::pieces(before, after))
        out.push_back(piece.rolls() ? piece.before + ">" + piece.after : piece.after);
    return out;
}

}  // namespace

TEST(RollingText, OnlyTheChangedCharactersRoll) {
    struct Case {
        QString before, after;
        std::vector<QString> pieces;
    };
    const Case cases[] = {
        {"1,234 folders", "1,235 folders", {"1,23", "4>5", " folders"}},
        {"1,299 files", "1,300 files", {"1,", "299>300", " files"}},
        // Equal length: unchanged characters between changed ones stay put.
        {"12 · 34", "13 · 35", {"1", "2>3", " · 3", "4>5"}},
        {"9 safe selected", "12 safe selected", {"9>12", " safe selected"}},
        {"999", "1,000", {"999>1,000"}},
        {"1.2 GB", "12.4 GB", {"1", ".2>2.4", " GB"}},
        {"", "42%", {">42%"}},
        {"7%", "", {"7%>"}},
        {"same", "same", {"same"}},
        // A repeated character at the seam is not counted twice.
        {"11", "1", {"1", "1>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.before, c.after), c.pieces) << c.before.toStdString() << " → " << c.after.toStdString();
}

TEST(RollingText, RollsOverItsAnimationAndJumpsWithoutOne) {
    RollingText text(QStringLiteral("1"));
    text.setText(QStringLiteral("2"), Animation::easeOut(0.18), 10);
    EXPECT_TRUE(text.isRolling(10.09));
    const double middle = text.progressAt(10.09);
    EXPECT_GT(middle, 0.0);
    EXPECT_LT(middle, 1.0);
    EXPECT_FALSE(text.isRolling(10.18));
    EXPECT_DOUBLE_EQ(text.progressAt(10.18), 1.0);

    // The same text again leaves a running roll alone.
    text.setText(QStringLiteral("3"), Animation::easeOut(0.18), 20);
    text.setText(QStringLiteral("3"), Animation::easeOut(0.18), 20.1);
    EXPECT_NEAR(text.progressAt(20.09), middle, 1e-9);

    // Reduce motion: the text changes at once.
    text.setText(QStringLiteral("4"), Animation::easeOut(0.18).unlessReduced(true), 30);
    EXPECT_FALSE(text.isRolling(30));
    EXPECT_EQ(text.text(), QStringLiteral("4"));
}
