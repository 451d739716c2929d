/*
 * Checks the list that RecommendationBuilder::build makes from the folder sizes of a scan: which
 * items appear, in what order, with what bytes, and the exact shell text of their commands. Most
 * tests use Fixture, which makes real but empty folders under a temporary home and records an
 * invented size for each. The folders have to exist because items of the safe kind carry
 * identities read from the disk. Expected commands come from templates whose @ markers are filled
 * in, with the identity read through stat after the build, so a folder must not change between the
 * two. The last test scans real files instead.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Cleanup/RecommendationBuilder.h"
#include "Cleanup/ShellRun.h"
#include "Scanning/DiskScanner.h"
#include "Support/TempDir.h"
#include "Support/Variables.h"

using RecommendationBuilder::PathSizes;
using tavrik::test::runShell;
using tavrik::test::TempDir;

namespace {

// Decimal megabytes: the limit of 10 * MB tested below is 10,000,000 bytes, not 10,485,760.
constexpr int64_t MB = 1'000'000;

// The search goes on behind the inserted value, so a value that contains the token is not replaced
// again and the loop ends. The token must not be empty, because an empty one is found at every
// position and the loop would never finish.
std::string replacingAll(std::string text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
    return text;
}

// What GNU stat prints for the folder, the text the guarded removal line must compare against.
std::string statIdentity(const std::string& path) {
    // The path goes in as $0 and not as part of the script text, so quotes or spaces in it need no
    // escaping. The format gives device, inode, and the modification and change times with nine
    // decimals.
    auto result = runShell({"-c", "/usr/bin/stat -c '%d:%i:%.9Y:%.9Z' \"$0\"", path}, "/");
    EXPECT_EQ(result.status, 0);
    // Drops the final newline, as $(...) does in the generated line, so both sides compare the
    // same text.
    if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return result.out;
}

// Expected texts, written out as the generated script must read (paths here hold no quote).
const char* removalLine =
    R"sh(if [ -d '@P@' ] && [ ! -L '@P@' ] && tavrik_parent="$(cd -P '@D@' 2>/dev/null && pwd -P && echo .)" && )sh"
    R"sh([ "${tavrik_parent%?.}" = '@D@' ] && )sh"
    R"sh([ "$(/usr/bin/stat -c '%d:%i:%.9Y:%.9Z' '@P@' 2>/dev/null)" = '@I@' ]@M@ && )sh"
    R"sh(( while read -r _ _ _ _ m _; do case $m in '@P@'|'@P@'/*) exit 1 ;; esac; done < /proc/self/mountinfo ); )sh"
    R"sh(then rm -rf --one-file-system -- '@P@'; )sh"
    R"sh(else printf '%s\n' 'Folder changed or points elsewhere; skipped @P@. Scan again in Tavrik.' >&2; fi)sh";

// Fills the removal template for one folder, which must be given by its full path. The parent
// check relies on the added "echo .": for "/h/site/.next" the shell gets "/h/site", a newline and
// ".", and `%?.` cuts the last two characters. Without the dot, $(...) would also strip newlines
// that belong to a folder's name. In the mountinfo loop four fields are skipped and the fifth, the
// mount point, is compared, so a mount on the folder or below it stops the removal.
std::string expectedRemoval(const std::string& path, const std::string& manifest = "") {
    const std::string parent = path.substr(0, path.rfind('/'));
    // The manifest goes in first because its text brings in another @D@, which the parent's step
    // below then fills. With "package.json" and "/h/site/.next" the result is a test for
    // '/h/site/package.json'. Without a manifest the marker simply disappears.
    std::string line =
        replacingAll(removalLine, "@M@", manifest.empty() ? "" : " && [ -f '@D@/" + manifest + "' ]");
    line = replacingAll(line, "@P@", path);
    line = replacingAll(line, "@D@", parent);
    // Reads the identity from the disk at the time of this call, so the folder must still be as it
    // was when the list was built.
    return replacingAll(line, "@I@", statIdentity(path));
}

// The cleanup runs only when the tool exists, the cache it names is the one expected, and that
// path is a real folder with no link on the way. An assignment in an `if` takes the exit status of
// the command inside it, so a failing lookup ends in the "Could not find" branch. Each other way
// out prints its reason to stderr and clears nothing.
const char* cacheBlock = R"sh(if command -v @T@ >/dev/null 2>&1; then
    if tavrik_active_cache="$(@L@)"; then
        if [ "$tavrik_active_cache" = '@E@' ]; then
            if [ -d "$tavrik_active_cache" ] && [ "$(cd -P "$tavrik_active_cache" 2>/dev/null && pwd -P)" = "$tavrik_active_cache" ]; then
                @C@
            else
                printf '%s\n' 'The active @T@ cache now points elsewhere; skipped @N@.' >&2
            fi
        else
            printf '%s\n' 'The active @T@ cache was not measured by Tavrik; skipped @N@.' >&2
        fi
    else
        printf '%s\n' 'Could not find the active @T@ cache; skipped @N@.' >&2
    fi
else
    printf '%s\n' '@T@ is unavailable; skipped @N@.' >&2
fi)sh";

// `expected` is what the tool itself reports, which may differ from the folder the item lists:
// npm's item measures ".npm/_cacache", while `npm config get cache` answers ".npm".
std::string expectedCacheBlock(const std::string& tool, const std::string& locate,
                               const std::string& expected, const std::string& cleanup,
                               const std::string& title) {
    std::string text = replacingAll(cacheBlock, "@T@", tool);
    text = replacingAll(text, "@L@", locate);
    text = replacingAll(text, "@E@", expected);
    text = replacingAll(text, "@C@", cleanup);
    return replacingAll(text, "@N@", title);
}

// Unlike the cache block, this accepts any folder below the measured store as well as the store
// itself, because `pnpm store path` names a versioned folder inside it. The link check then runs
// on the path pnpm gave, not on the measured one.
const char* pnpmBlock = R"sh(if command -v pnpm >/dev/null 2>&1; then
    if tavrik_active_store="$(pnpm store path)"; then
        case "$tavrik_active_store" in
            '@S@'|'@S@'/*)
                if [ -d "$tavrik_active_store" ] && [ "$(cd -P "$tavrik_active_store" 2>/dev/null && pwd -P)" = "$tavrik_active_store" ]; then
                    pnpm store prune
                else
                    printf '%s\n' 'The active pnpm store now points elsewhere; skipped pruning.' >&2
                fi ;;
            *) printf '%s\n' 'The active pnpm store was not measured by Tavrik; skipped pruning.' >&2 ;;
        esac
    else
        printf '%s\n' 'Could not find the active pnpm store; skipped pruning.' >&2
    fi
else
    printf '%s\n' 'pnpm is unavailable; skipped pnpm store.' >&2
fi)sh";

// A home folder and projects on disk, with the discovered directories a scan would record.
class Fixture {
public:
    Fixture() : home(dir.mkdirs("home")) {}

    // Creates the folder and records its measured bytes.
    std::string add(const std::string& relativeToHome, int64_t bytes) {
        // The folder stays empty and the size is only noted, so a test can claim hundreds of
        // megabytes. Sizes do not add up by themselves: a parent has just the bytes given for it,
        // whatever its subfolders were given.
        std::string path = dir.mkdirs("home/" + relativeToHome);
        sizes[path] = bytes;
        return path;
    }
    // Takes the path of the file itself, name included, and records no size, since a manifest only
    // vouches for the build folder beside it.
    void manifest(const std::string& relativeToHome) { dir.writeFile("home/" + relativeToHome, "{}"); }

    // With the XDG variables of `variables` (none: the defaults under the home folder).
    std::vector<Recommendation> build(const std::string& root,
                                      const std::map<std::string, std::string>& variables = {}) const {
        // Only the folder sizes are filled in; the rest of the snapshot keeps its defaults.
        ScanSnapshot snapshot;
        snapshot.discoveredDirectories = sizes;
        // Identities are read during this call. Folders and manifests have to be in place before
        // it, as a new entry in a folder changes that folder's times and with them its identity.
        return RecommendationBuilder::build(root, snapshot, UserFolders::of(home, tavrik::test::variables(variables)));
    }

    // Must stay declared above `home`: members are initialised in this order, and the constructor
    // makes the home folder through it.
    TempDir dir;
    std::string home;
    // Open to the tests so that they can also record folders that were never made or lie outside
    // the home.
    PathSizes sizes;
};

std::vector<std::string> idsOf(const std::vector<Recommendation>& list) {
    std::vector<std::string> ids;
    for (const auto& r : list)
        ids.push_back(r.id);
    return ids;
}

// Returns a pointer into the list, so the list has to outlive it, or null when no item has the id.
const Recommendation* find(const std::vector<Recommendation>& list, const std::string& id) {
    for (const auto& r : list) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

}  // namespace

// One home with something for each catalogue, plus folders that must stay out: those of exactly 10
// MB, and build or dependency folders nested in node_modules or in another .build. Their sizes
// would show in the totals if they slipped in.
TEST(RecommendationBuilder, FullHomeYieldsEveryCatalogueInOrder) {
    Fixture f;
    const std::string& h = f.home;
    f.add(".npm/_cacache", 300 * MB);
    f.add(".cache/uv", 200 * MB);
    f.add("go/pkg/mod", 200 * MB);  // ties with uv: catalogue order decides
    f.add(".cache", 500 * MB);
    f.add(".cache/ms-playwright", 120 * MB);
    f.add("Library/pnpm/store", 30 * MB);  // the other platform's place: never offered
    f.add(".local/share/pnpm/store", 50 * MB);
    f.add("code/web/.next", 5 * MB);
    f.manifest("code/web/package.json");
    // One byte is enough here, since a .next folder beside a package.json has no lower limit.
    f.add("code/site/.next", 1);
    f.manifest("code/site/package.json");
    f.add("code/orphan/.next", 20 * MB);
    f.add("code/small-orphan/.next", 10 * MB);
    // Has its package.json and 30 MB, yet belongs to an installed package, so the "next" item must
    // stay at 5 MB + 1.
    f.add("code/web/node_modules/pkg/.next", 30 * MB);
    f.manifest("code/web/node_modules/pkg/package.json");
    f.add("code/tool/.build", 40 * MB);
    f.manifest("code/tool/Package.swift");
    // Lies inside another .build, whose 40 MB stand for the whole; adding these 15 MB would count
    // them twice.
    f.add("code/tool/.build/checkouts/dep/.build", 15 * MB);
    f.manifest("code/tool/.build/checkouts/dep/Package.swift");
    f.add("code/loose/.build", 30 * MB);
    f.add("code/tiny/.build", 10 * MB);
    // The manifest is there, but the folder has exactly 10 MB. The limit applies to each folder by
    // itself, so it is not added to the 40 MB of the other package.
    f.manifest("code/tiny/Package.swift");
    f.add("Library/Developer/Xcode/DerivedData", 400 * MB);
    f.add("code/app/DerivedData", 25 * MB);
    f.add("code/web/node_modules", 90 * MB);
    // Nested in the 90 MB folder above, so "modules" comes to 90 MB + 1: that folder and the
    // single byte of "code/api".
    f.add("code/web/node_modules/a/node_modules", 10 * MB);
    f.add("code/api/node_modules", 1);
    f.add(".codex", 60 * MB);
    f.add(".claude", 60 * MB);
    f.add(".docker/desktop", 10 * MB + 1);
    f.add(".cache/huggingface", 70 * MB);

    const auto list = f.build(h);

    struct Expected {
        std::string id, title, subtitle;
        int64_t bytes;
        RecommendationKind kind;
        std::vector<std::string> paths;
        std::string command;
    };
    const auto safe = RecommendationKind::safe;
    const auto review = RecommendationKind::review;
    const std::string xcode = h + "/Library/Developer/Xcode/DerivedData";
    const std::string playwright = h + "/.cache/ms-playwright";
    const std::string pnpmStore = h + "/.local/share/pnpm/store";
    const std::string site = h + "/code/site/.next", web = h + "/code/web/.next";
    const std::string tool = h + "/code/tool/.build";
    const std::string apiModules = h + "/code/api/node_modules", webModules = h + "/code/web/node_modules";
    // Items of the safe kind come first, then those for review, each group by falling size: npm
    // with 300 MB stands above the app caches with 500 MB. Equal sizes keep the catalogue's order,
    // as uv before go and codex before claude show. Within an item the paths are in alphabetical
    // order, so "api" precedes the far larger "web".
    const std::vector<Expected> expected{
        {"xcode",
         "Xcode DerivedData",
         "Xcode\u2019s standard generated-data folder",
         400 * MB,
         safe,
         {xcode},
         expectedRemoval(xcode)},
        {"npm",
         "npm cache",
         "Clear cached packages",
         300 * MB,
         safe,
         {h + "/.npm/_cacache"},
         expectedCacheBlock("npm", "npm config get cache", h + "/.npm", "npm cache clean --force",
                            "npm cache")},
        {"uv",
         "uv cache",
         "Prune unused cache entries",
         200 * MB,
         safe,
         {h + "/.cache/uv"},
         expectedCacheBlock("uv", "uv cache dir", h + "/.cache/uv", "uv cache prune", "uv cache")},
        {"go",
         "Go module cache",
         "Remove downloaded modules",
         200 * MB,
         safe,
         {h + "/go/pkg/mod"},
         expectedCacheBlock("go", "go env GOMODCACHE", h + "/go/pkg/mod", "go clean -modcache",
                            "Go module cache")},
        {"playwright",
         "Playwright browsers",
         "Remove downloaded browsers",
         120 * MB,
         safe,
         {playwright},
         expectedRemoval(playwright)},
        {"pnpm",
         "pnpm store",
         "Store usage; pruning removes only unreferenced packages",
         50 * MB,
         safe,
         {pnpmStore},
         replacingAll(pnpmBlock, "@S@", pnpmStore)},
        {"swiftpm",
         "Swift build output",
         "1 generated folder",
         40 * MB,
         safe,
         {tool},
         expectedRemoval(tool, "Package.swift")},
        {"next",
         "Next.js build output",
         "2 generated .next folders",
         5 * MB + 1,
         safe,
         {site, web},
         expectedRemoval(site, "package.json") + "\n" + expectedRemoval(web, "package.json")},
        {"appcaches",
         "App caches",
         "Review app caches before removing anything",
         500 * MB,
         review,
         {h + "/.cache"},
         "xdg-open '" + h + "/.cache'"},
        {"modules",
         "Project dependencies",
         "2 node_modules folders \u00b7 review projects",
         90 * MB + 1,
         review,
         {apiModules, webModules},
         "xdg-open '" + apiModules + "'\nxdg-open '" + webModules + "'"},
        {"huggingface",
         "Hugging Face models",
         "Check which downloaded models you still use",
         70 * MB,
         review,
         {h + "/.cache/huggingface"},
         "xdg-open '" + h + "/.cache/huggingface'"},
        {"codex",
         "Codex history",
         "Inspect old sessions before removing anything",
         60 * MB,
         review,
         {h + "/.codex"},
         "xdg-open '" + h + "/.codex'"},
        {"claude",
         "Claude data",
         "Inspect conversations and projects before removing anything",
         60 * MB,
         review,
         {h + "/.claude"},
         "xdg-open '" + h + "/.claude'"},
        {"swiftpm-unverified",
         "Other .build folders",
         "No adjacent Package.swift; check these folders in the file manager",
         30 * MB,
         review,
         {h + "/code/loose/.build"},
         "xdg-open '" + h + "/code/loose/.build'"},
        {"xcode-custom",
         "Other DerivedData folders",
         "Confirm these are Xcode output before removing them",
         25 * MB,
         review,
         {h + "/code/app/DerivedData"},
         "xdg-open '" + h + "/code/app/DerivedData'"},
        {"next-unverified",
         "Other .next folders",
         "No adjacent package.json; check these folders in the file manager",
         20 * MB,
         review,
         {h + "/code/orphan/.next"},
         "xdg-open '" + h + "/code/orphan/.next'"},
        {"docker",
         "Docker data",
         "Review unused images and volumes in Docker",
         10 * MB + 1,
         review,
         {h + "/.docker/desktop"},
         "xdg-open '" + h + "/.docker/desktop'"},
    };

    // A different count ends the test here, since the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& got = list[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.subtitle, want.subtitle);
        EXPECT_EQ(got.bytes, want.bytes);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.paths, want.paths);
        EXPECT_EQ(got.command, want.command);
        std::set<std::string> identityPaths;
        for (const auto& [path, identity] : got.folderIdentities)
            identityPaths.insert(path);
        // Removal needs an identity for each listed path. A review item's command only opens the
        // folders, so it must carry none.
        if (want.kind == safe) {
            EXPECT_EQ(identityPaths, std::set<std::string>(want.paths.begin(), want.paths.end()));
        } else {
            EXPECT_TRUE(identityPaths.empty());
        }
    }
}

// The root decides only whether the catalogues of the home folder take part. The sizes are used as
// given, so the project's node_modules is listed even for a root that does not contain it.
TEST(RecommendationBuilder, HomeCataloguesOnlyWhenTheScanCoversHome) {
    Fixture f;
    f.add(".npm/_cacache", 20 * MB);
    f.add(".codex", 20 * MB);
    f.add(".local/share/pnpm/store", 20 * MB);
    f.add("code/app/node_modules", 5);
    const std::vector<std::string> all{"npm", "pnpm", "codex", "modules"};
    const std::vector<std::string> projectsOnly{"modules"};

    struct Case {
        std::string root;
        // Refers to one of the two lists above, which therefore have to outlive the cases.
        const std::vector<std::string>& ids;
    };
    // The spelling with ".." and "." has to be resolved before the comparison, or the home would
    // not be recognised.
    const Case cases[] = {
        {"/", all},
        {f.home, all},
        {f.home + "/../home/.", all},
        {f.dir.path(), all},  // an ancestor of home
        {f.home + "/code", projectsOnly},
        {f.dir.path() + "/ho", projectsOnly},  // a string prefix of home, not an ancestor
        {f.dir.path() + "/other", projectsOnly},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(f.build(c.root)), c.ids) << c.root;
    }
}

// Pairs around each limit: 10,000,000 bytes are not listed and 10,000,001 are. A .next folder with
// a manifest and node_modules follow another rule, where one byte is enough and zero is not.
TEST(RecommendationBuilder, ThresholdsPerCatalogue) {
    struct Case {
        const char* location;
        const char* manifest;  // written beside the folder when not null
        int64_t bytes;
        const char* id;  // expected item, or null for none
        const char* subtitle;
    };
    const Case cases[] = {
        {".npm/_cacache", nullptr, 10 * MB, nullptr, nullptr},
        {".npm/_cacache", nullptr, 10 * MB + 1, "npm", "Clear cached packages"},
        {".codex", nullptr, 10 * MB, nullptr, nullptr},
        {".codex", nullptr, 10 * MB + 1, "codex", "Inspect old sessions before removing anything"},
        {".local/share/pnpm/store", nullptr, 10 * MB, nullptr, nullptr},
        {".local/share/pnpm/store", nullptr, 10 * MB + 1, "pnpm",
         "Store usage; pruning removes only unreferenced packages"},
        {"Library/Developer/Xcode/DerivedData", nullptr, 10 * MB, nullptr, nullptr},
        {"Library/Developer/Xcode/DerivedData", nullptr, 10 * MB + 1, "xcode",
         "Xcode\u2019s standard generated-data folder"},
        {"p/.build", "p/Package.swift", 10 * MB, nullptr, nullptr},
        {"p/.build", "p/Package.swift", 10 * MB + 1, "swiftpm", "1 generated folder"},
        {"p/.next", "p/package.json", 1, "next", "1 generated .next folders"},
        {"p/.next", nullptr, 1, nullptr, nullptr},
        {"p/.next", nullptr, 10 * MB, nullptr, nullptr},
        {"p/.next", nullptr, 10 * MB + 1, "next-unverified",
         "No adjacent package.json; check these folders in the file manager"},
        {"p/node_modules", nullptr, 0, nullptr, nullptr},
        {"p/node_modules", nullptr, 1, "modules", "1 node_modules folders \u00b7 review projects"},
    };
    for (const auto& c : cases) {
        // A new home for each case, so that a folder or manifest from the case before cannot add
        // an item.
        Fixture f;
        f.add(c.location, c.bytes);
        if (c.manifest) f.manifest(c.manifest);
        const auto list = f.build(f.home);
        SCOPED_TRACE(std::string(c.location) + " " + std::to_string(c.bytes));
        // Cases without an id expect an empty list, and the checks below would have no first item
        // to read.
        if (!c.id) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].id, c.id);
        EXPECT_EQ(list[0].subtitle, c.subtitle);
        EXPECT_EQ(list[0].bytes, c.bytes);
    }
}

// Two packages are joined in one item, 20 MB + 30 MB = 50 MB, and the subtitle changes from
// "folder" to "folders".
TEST(RecommendationBuilder, SwiftPackageCountsAndStoreSelection) {
    Fixture f;
    f.add("a/.build", 20 * MB);
    f.manifest("a/Package.swift");
    f.add("b/.build", 30 * MB);
    f.manifest("b/Package.swift");
    f.add("data/pnpm/store", 20 * MB);
    f.add(".local/share/pnpm/store", 20 * MB);
    // pnpm keeps its store in the data folder; the one under the home folder is offered too.
    const auto list = f.build(f.home, {{"XDG_DATA_HOME", f.home + "/data"}});
    const auto* swiftpm = find(list, "swiftpm");
    ASSERT_NE(swiftpm, nullptr);
    EXPECT_EQ(swiftpm->subtitle, "2 generated folders");
    EXPECT_EQ(swiftpm->bytes, 50 * MB);
    const auto* pnpm = find(list, "pnpm");
    ASSERT_NE(pnpm, nullptr);
    // The store in the configured data folder comes first, although both have the same size.
    const std::string first = f.home + "/data/pnpm/store", second = f.home + "/.local/share/pnpm/store";
    EXPECT_EQ(pnpm->paths, (std::vector<std::string>{first, second}));
    // Looks for the whole pattern line of the shell `case`, from its indent to the closing
    // bracket, so both stores must be accepted, each with its subfolders, and nothing else can
    // stand between them.
    EXPECT_NE(pnpm->command.find("            '" + first + "'|'" + first + "'/*|'" + second + "'|'" + second +
                                 "'/*)\n"),
              std::string::npos);
}

// A folder that is missing or has become a link gives no identity, so there is nothing a removal
// line could compare with. The item is still listed, but its command only prints a message for
// each path.
TEST(RecommendationBuilder, FolderThatIsNoLongerARealFolderGetsOnlyTheSkipMessage) {
    Fixture f;
    f.manifest("gone/package.json");
    // Goes into the sizes directly, because add() would create the folder.
    f.sizes[f.home + "/gone/.next"] = 5 * MB;  // vanished after the scan
    f.manifest("linked/package.json");
    f.dir.mkdirs("target");
    f.dir.symlink(f.dir / "target", "home/linked/.next");
    f.sizes[f.home + "/linked/.next"] = 5 * MB;  // turned into a link after the scan

    const auto list = f.build(f.home);
    ASSERT_EQ(idsOf(list), std::vector<std::string>{"next"});
    EXPECT_TRUE(list[0].folderIdentities.empty());
    // The doubled backslash leaves \n in the shell text for printf to turn into a line break. A
    // single @ serves as the marker, as the message has no other.
    const std::string skip =
        "printf '%s\\n' 'Folder changed or points elsewhere; skipped @. Scan again in Tavrik.' >&2";
    EXPECT_EQ(list[0].command, replacingAll(skip, "@", f.home + "/gone/.next") + "\n" +
                                   replacingAll(skip, "@", f.home + "/linked/.next"));
}

TEST(RecommendationBuilder, QuoteInPathIsQuotedInOpenLine) {
    Fixture f;
    f.add("it's big/.next", 20 * MB);
    const auto list = f.build(f.home);
    ASSERT_EQ(idsOf(list), std::vector<std::string>{"next-unverified"});
    // Inside single quotes the shell has no escape, so the quote is written by closing the string,
    // adding \' and opening it again: it's becomes it'\''s.
    EXPECT_EQ(list[0].command, "xdg-open '" + f.home + "/it'\\''s big/.next'");
}

TEST(RecommendationBuilder, EmptySnapshotYieldsNothing) {
    Fixture f;
    // The root "/" covers the home, so the list is empty because no sizes were recorded and not
    // because the home catalogues were left out.
    EXPECT_TRUE(f.build("/").empty());
}

TEST(RecommendationBuilder, CacheLocationsLiveInTheCacheFolderAndCountOnce) {
    // The cache folder holds uv's cache, Playwright's browsers and the Hugging Face models, and is
    // itself the applications' caches: together they take the cache folder's bytes once.
    Fixture f;
    // The recorded sizes of the cache folder and the three places in it add up to 1,500 MB, while
    // the disk would hold only these 900 MB.
    f.add(".cache", 900 * MB);
    f.add(".cache/uv", 200 * MB);
    f.add(".cache/ms-playwright", 300 * MB);
    f.add(".cache/huggingface", 100 * MB);
    const auto list = f.build(f.home);
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"playwright", "uv", "appcaches", "huggingface"}));
    std::set<std::string> paths;
    for (const Recommendation& item : list) paths.insert(item.paths.begin(), item.paths.end());
    // The three inner folders lie below ".cache", which is in the set too, so their 600 MB must
    // not be added to its 900 MB.
    EXPECT_EQ(RecommendationBuilder::footprint(paths, {}, f.sizes), 900 * MB);

    // With the cache folder elsewhere, the same items come from there; the old places are not offered
    // and uv's guard expects the cache where uv keeps it now.
    Fixture g;
    // Outside the home folder, so add() cannot make it and the sizes are recorded by hand.
    const std::string cache = g.dir.mkdirs("elsewhere/cache");
    // The empty key stands for the cache folder itself; the others are appended to its path.
    for (const auto& [relative, bytes] : std::map<std::string, int64_t>{
             {"", 900 * MB}, {"/uv", 200 * MB}, {"/ms-playwright", 300 * MB}, {"/huggingface", 100 * MB}}) {
        g.dir.mkdirs("elsewhere/cache" + relative);
        g.sizes[cache + relative] = bytes;
    }
    // Large enough to be listed, so its absence below shows that the old place is not looked at
    // once the variable points elsewhere.
    g.add(".cache/uv", 50 * MB);
    const auto moved = g.build(g.home, {{"XDG_CACHE_HOME", cache}});
    // Stops before the indexed checks when the order differs: 300 MB and 200 MB of the safe kind,
    // then 900 MB and 100 MB for review.
    ASSERT_EQ(idsOf(moved), (std::vector<std::string>{"playwright", "uv", "appcaches", "huggingface"}));
    EXPECT_EQ(moved[0].paths, std::vector<std::string>{cache + "/ms-playwright"});
    EXPECT_EQ(moved[0].command, expectedRemoval(cache + "/ms-playwright"));
    EXPECT_EQ(moved[1].paths, std::vector<std::string>{cache + "/uv"});
    EXPECT_EQ(moved[1].command,
              expectedCacheBlock("uv", "uv cache dir", cache + "/uv", "uv cache prune", "uv cache"));
    EXPECT_EQ(moved[2].paths, std::vector<std::string>{cache});
    EXPECT_EQ(moved[3].paths, std::vector<std::string>{cache + "/huggingface"});
}

TEST(RecommendationBuilder, ScannedHomeOffersItsNpmCacheOnlyOnceItPassesTheListingSize) {
    // A scanned home whose map is green in places: the npm cache, pip's cache and thumbnails lie
    // under ".npm" and ".cache", so the map counts them as safe to clear. Of those only the npm
    // cache is a cache the cleanup knows how to clear, and it is offered only once it is worth
    // listing; the cache folder as a whole is a review item under the same rule.
    struct Case {
        size_t npmBlob;
        std::vector<std::string> ids;
    };
    // The two sizes lie on either side of the 10 MB limit, with 2 MB to spare each way, so that
    // small differences in how the disk stores the file do not change the outcome.
    const Case cases[] = {
        {8'000'000, {"modules"}},
        {12'000'000, {"npm", "modules"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.npmBlob);
        TempDir dir;
        const std::string home = dir.mkdirs("home");
        for (const std::string project : {"alpha", "beta"}) {
            dir.writeFile("home/Projects/" + project + "/node_modules/left-pad/index.js", 300'000);
            dir.writeFile("home/Projects/" + project + "/src/main.c", "int main;");
        }
        dir.writeFile("home/.npm/_cacache/content/blob", c.npmBlob);
        // Together with the thumbnails this makes 7 MB under ".cache", below the limit, so no item
        // for the app caches appears in either case.
        dir.writeFile("home/.cache/pip/http/wheel", 6'000'000);
        dir.writeFile("home/.cache/thumbnails/large/t.png", 1'000'000);
        dir.writeFile("home/Downloads/installer.iso", 2'000'000);

        ScanCancellation never;
        DiskScanner::ScanServices services;
        services.home = home;
        // The outcome is checked before it is read, and it has to stay alive as long as the
        // reference to its snapshot is used.
        auto outcome = DiskScanner::scan(home, never, {}, {}, services);
        ASSERT_TRUE(outcome);
        const ScanSnapshot& snapshot = outcome->snapshot;
        const std::map<DiskCategory, int64_t> totals = snapshot.root->categoryTotals();
        ASSERT_TRUE(totals.contains(DiskCategory::safe));
        // The 7,000,000 are pip's 6,000,000 and the thumbnails' 1,000,000, so the first case
        // expects at least 15,000,000. It is a lower bound, because a file may take more room on
        // the disk than its length.
        EXPECT_GE(totals.at(DiskCategory::safe), static_cast<int64_t>(c.npmBlob) + 7'000'000);

        const std::vector<Recommendation> list = RecommendationBuilder::build(home, snapshot, home);
        EXPECT_EQ(idsOf(list), c.ids);
        // Offered, the item takes the bytes the scan measured for the cache folder.
        if (const Recommendation* npm = find(list, "npm")) {
            // Reached only in the 12 MB case. The item lists the content folder inside ".npm" and
            // takes that folder's own measured bytes, not those of ".npm".
            EXPECT_EQ(npm->paths, std::vector<std::string>{home + "/.npm/_cacache"});
            EXPECT_EQ(npm->bytes, snapshot.discoveredDirectories.at(home + "/.npm/_cacache"));
            EXPECT_GE(npm->bytes, static_cast<int64_t>(c.npmBlob));
        }
    }
}
