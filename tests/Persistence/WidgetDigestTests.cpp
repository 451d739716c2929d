#include "Persistence/WidgetDigest.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Persistence/WidgetDigestFixtures.h"

using namespace tavrik::test;
namespace PL = PropertyList;

namespace {

WidgetDigest fullDigest() {
    WidgetDigest digest = publishedDigest();
    digest.needsRefresh = true;
    digest.isSavedMap = true;
    digest.scanState = WidgetScanState::stopped;
    digest.scanStateChangedAt = referenceTime() + std::chrono::microseconds(123'457);
    digest.hasCompletedScan = true;
    digest.activeScanScopeName = "Downloads";
    return digest;
}

std::set<std::string> keysOf(plist_t dict) {
    std::set<std::string> keys;
    PL::forEachEntry(dict, [&](const std::string& key, plist_t) { keys.insert(key); });
    return keys;
}

}  // namespace

TEST(WidgetDigestCoding, OptionalFieldsWithoutValueLeaveNoKeyAndDecodeAbsent) {
    WidgetDigest digest;
    digest.scopeName = "Startup disk";
    digest.isStartupDisk = true;
    digest.freeBytes = -1;  // signed values survive the unsigned storage
    digest.scannedAt = referenceTime();

    PL::Node root(digest.encode());
    EXPECT_EQ(keysOf(root.get()),
              (std::set<std::string>{"scopeName", "isStartupDisk", "freeBytes", "totalBytes", "mappedBytes",
                                     "safeBytes", "safeCount", "reviewCount", "scannedAt"}));
    auto decoded = WidgetDigest::fromBytes(digest.toBinary());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, digest);
    EXPECT_FALSE(decoded->isHomeFolder || decoded->unreadableItems || decoded->needsRefresh ||
                 decoded->isSavedMap || decoded->scanState || decoded->scanStateChangedAt ||
                 decoded->hasCompletedScan || decoded->activeScanScopeName || decoded->movedToTrashBytes);
}

TEST(WidgetDigestCoding, EveryFieldRoundTripsWithItsPropertyListType) {
    const WidgetDigest digest = fullDigest();
    const std::string bytes = digest.toBinary();
    ASSERT_EQ(bytes.substr(0, 8), "bplist00");

    PL::Node root = PL::parse(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(keysOf(root.get()).size(), 18u);
    EXPECT_EQ(plist_get_node_type(PL::requireKey(root.get(), "scannedAt")), PLIST_DATE);
    EXPECT_EQ(plist_get_node_type(PL::requireKey(root.get(), "scanStateChangedAt")), PLIST_DATE);
    EXPECT_EQ(plist_get_node_type(PL::requireKey(root.get(), "isHomeFolder")), PLIST_BOOLEAN);
    EXPECT_EQ(plist_get_node_type(PL::requireKey(root.get(), "movedToTrashBytes")), PLIST_UINT);
    EXPECT_EQ(PL::stringAt(root.get(), "scanState"), "stopped");

    auto decoded = WidgetDigest::fromBytes(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, digest);
}

TEST(WidgetDigestCoding, ReadsXmlAndIgnoresUnknownKeys) {
    // XML dates carry whole seconds only.
    WidgetDigest digest = fullDigest();
    digest.scanStateChangedAt = referenceTime();
    PL::Node root(digest.encode());
    PL::set(root.get(), "widgetTheme", PL::makeString("dark"));
    auto decoded = WidgetDigest::fromBytes(PL::toXml(root.get()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, digest);
}

TEST(WidgetDigestCoding, AnyFaultMakesTheWholeDigestUnreadable) {
    struct Case {
        const char* name;
        std::function<void(plist_t)> damage;
    };
    const Case cases[] = {
        {"unknown scan state", [](plist_t d) { PL::set(d, "scanState", PL::makeString("paused")); }},
        {"scan state of another case", [](plist_t d) { PL::set(d, "scanState", PL::makeString("Stopped")); }},
        {"missing scannedAt", [](plist_t d) { plist_dict_remove_item(d, "scannedAt"); }},
        {"missing scopeName", [](plist_t d) { plist_dict_remove_item(d, "scopeName"); }},
        {"date as a number", [](plist_t d) { PL::set(d, "scannedAt", plist_new_real(7.5e8)); }},
        {"count as text", [](plist_t d) { PL::set(d, "safeCount", PL::makeString("4")); }},
        {"optional Boolean as integer", [](plist_t d) { PL::set(d, "isHomeFolder", PL::makeInt(1)); }},
        {"optional date as text", [](plist_t d) { PL::set(d, "scanStateChangedAt", PL::makeString("now")); }},
        {"optional name as integer", [](plist_t d) { PL::set(d, "activeScanScopeName", PL::makeInt(3)); }},
    };
    for (const Case& c : cases) {
        PL::Node root(fullDigest().encode());
        c.damage(root.get());
        EXPECT_FALSE(WidgetDigest::fromBytes(PL::toBinary(root.get()))) << c.name;
    }

    PL::Node array(PL::makeArray());
    EXPECT_FALSE(WidgetDigest::fromBytes(PL::toBinary(array.get())));
    EXPECT_FALSE(WidgetDigest::fromBytes(""));
    std::string truncated = fullDigest().toBinary();
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(WidgetDigest::fromBytes(truncated));
}

TEST(WidgetDigestCoding, ScanStateRawValues) {
    for (auto state : {WidgetScanState::scanning, WidgetScanState::stopped, WidgetScanState::attention}) {
        EXPECT_EQ(widgetScanStateFromRawValue(rawValue(state)), state);
    }
    EXPECT_EQ(rawValue(WidgetScanState::attention), "attention");
    EXPECT_FALSE(widgetScanStateFromRawValue(""));
    EXPECT_EQ(WidgetDigest::kind, "TavrikGist");
}
