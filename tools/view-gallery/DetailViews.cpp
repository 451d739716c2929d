// Gallery pictures of the sidebar groups, the node inspector, the three inspector sheets, the
// two cleanup sheets and the tools' move sheets, with fixture data that has long names, hostile
// names (markup, ampersands, line breaks, direction overrides, invalid UTF-8) and many paths.

#include "Gallery.h"

#include "Cleanup/CleanupSheets.h"
#include "MainWindow/Details/DetailSheets.h"
#include "ViewKit/MoveSheets.h"
#include "MainWindow/Details/NodeDetailSheet.h"
#include "MainWindow/Details/SidebarSections.h"
#include "Platform/FileManagerHandOff.h"

#include <QVBoxLayout>

namespace {

using Gallery::environment;
using Gallery::fileManager;

// A hex escape in a literal takes every hex digit that follows it. The bytes here end safely
// because the next character is a letter outside a to f, or the end of the string. Text put right
// after \xFF that starts with a digit or with a to f would change the byte, so callers join
// suffixes at run time instead.
const std::string kHostile = "<b>not bold</b> & %1 \xE2\x80\xAEtxt.exe\nsecond line \xFF";
const std::string kLongFolder =
    "/home/pat/Projects/an-extremely-long-project-name-that-keeps-going/packages/frontend/node_modules/.cache/"
    "a-cache-folder-named-after-the-build-that-made-it-and-the-day-it-ran";

// The id is what the sidebar's selection set is matched against, so it has to differ within a
// section. The command is carried as plain text, and the code here only hands it to views.
Recommendation recommendation(const std::string& id, const std::string& title, const std::string& subtitle,
                              int64_t bytes, RecommendationKind kind, std::vector<std::string> paths,
                              const std::string& command) {
    Recommendation item;
    item.id = id;
    item.title = title;
    item.subtitle = subtitle;
    item.bytes = bytes;
    item.kind = kind;
    item.paths = std::move(paths);
    item.command = command;
    return item;
}

// The order and the amounts are used elsewhere: the stale inspector takes index 1 and expects
// kLongFolder among its paths, and the sidebar passes the total by hand: 4'210'000'000 +
// 2'650'000'000 + 830'000'000 = 7'690'000'000.
std::vector<Recommendation> safeItems() {
    return {recommendation("npm", "npm cache", "~/.npm/_cacache", 4'210'000'000, RecommendationKind::safe,
                           {"/home/pat/.npm/_cacache"}, "npm cache clean --force"),
            recommendation("next",
                           "Next.js build output with a very long title that will not fit the row, nor the two or "
                           "three lines a sheet gives a title before it shortens what is left of it with an ellipsis",
                           kLongFolder, 2'650'000'000, RecommendationKind::safe,
                           {kLongFolder, "/home/pat/site/.next", "/home/pat/docs/.next"},
                           "trash '/home/pat/site/.next'"),
            recommendation("pip", kHostile, "~/.cache/pip", 830'000'000, RecommendationKind::safe,
                           {"/home/pat/.cache/pip"}, "pip cache purge")};
}

// Callers pick these by position: front() is the item with forty paths, index 1 the one with a
// single path. The sidebar's total of 50'400'000'000 is the sum of both.
std::vector<Recommendation> reviewItems() {
    std::vector<std::string> many;
    // The remainder is 3 for i = 3, 10, 17, 24, 31 and 38, so six of the forty names end in the
    // hostile text instead of ".iso", spread through the list rather than bunched at one end.
    for (int i = 0; i < 40; ++i)
        many.push_back("/home/pat/Downloads/installer-" + std::to_string(i) + (i % 7 == 3 ? kHostile : ".iso"));
    return {recommendation("downloads", "Old downloads", "~/Downloads", 12'400'000'000, RecommendationKind::review,
                           many, "ls -la '/home/pat/Downloads'"),
            recommendation("models", "Local AI models", "~/.ollama/models", 38'000'000'000, RecommendationKind::review,
                           {"/home/pat/.ollama/models"}, "du -sh '/home/pat/.ollama/models'")};
}

// Nothing is added up here: a folder's bytes are whatever the caller passes, whether or not they
// match its children. The last two parameters are positional, so a summary node without children
// still has to pass an empty list first.
DiskNodePtr node(const std::string& path, const std::string& name, int64_t bytes, DiskCategory category,
                 bool directory, std::vector<DiskNodePtr> children = {}, bool summary = false) {
    DiskNode n;
    n.path = path;
    n.name = name;
    n.bytes = bytes;
    n.category = category;
    n.isDirectory = directory;
    n.isSummary = summary;
    n.children = std::move(children);
    return makeNode(std::move(n));
}

DiskNodePtr inspectedFolder() {
    const std::string root = "/home/pat/Projects";
    // Sizes run from largest to zero, and the entries mix folders, files, a summary node and
    // several categories.
    std::vector<DiskNodePtr> children{
        node(root + "/app", "app", 21'000'000'000, DiskCategory::files, true),
        node(root + "/app/node_modules", "node_modules with a long name that is cut", 9'000'000'000,
             DiskCategory::build, true),
        node(root + "/x", kHostile, 4'000'000'000, DiskCategory::models, false),
        node(root + "/docker", "docker", 900'000'000, DiskCategory::docker, true),
        node(root + "/tiny", "tiny", 90'000'000, DiskCategory::system, true),
        node(root + "/a.log", "a.log", 40'000'000, DiskCategory::files, false),
        node(root + "/__other", "Other", 30'000'000, DiskCategory::files, false, {}, true),
        node(root + "/zero", "zero", 0, DiskCategory::files, false),
    };
    // The folder's size is the sum of the eight entries above, written out by hand: 21'000 + 9'000
    // + 4'000 + 900 + 90 + 40 + 30 + 0 = 35'060 million. Changing a child's size means changing
    // this figure too.
    return node(root, "Projects", 35'060'000'000, DiskCategory::files, true, children);
}

// The sections are created without a parent. Adding them to the layout makes the host their
// parent, so deleting the host deletes them too, and the order of the addWidget calls is their
// order from top to bottom.
QWidget* sidebar(const Gallery::Context& context) {
    auto* host = new QWidget;
    host->setFixedWidth(340);
    auto* layout = new QVBoxLayout(host);
    // Without this the style's default margins would take room from the 340 pixels the rows are
    // meant to have.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Both recommendation sections get this same set, so each sees ids it has no row for: "npm" is
    // in the first list, "models" in the second, and "unknown" in neither.
    const std::set<std::string> selected{"npm", "models", "unknown"};
    // On the picture's timeline: the rows' tints settle when it moves on, not with the clock.
    auto* safe = new RecommendationSection(Gallery::environment(context));
    safe->setInputs(QStringLiteral("Safe to remove"), 7'690'000'000, RecommendationKind::safe, safeItems(), selected,
                    true);
    auto* review = new RecommendationSection(Gallery::environment(context));
    review->setInputs(QStringLiteral("Review first"), 50'400'000'000, RecommendationKind::review, reviewItems(),
                      selected, false);
    auto* files = new LargeFileSection(fileManager(), Gallery::environment(context));
    files->setInputs({{"/home/pat/Movies/Holiday 2024 (final cut).MOV", 18'200'000'000},
                      {"/home/pat/Downloads/debian-12.5.0-amd64-DVD-1.iso", 3'900'000'000},
                      {"/home/pat/" + kHostile + ".tar.gz", 1'200'000'000},
                      {kLongFolder + "/a-very-long-file-name-for-the-row.sqlite3", 100'000'000}},
                     true, true);
    layout->addWidget(safe);
    layout->addWidget(review);
    layout->addWidget(files);
    return host;
}

// Pictures after the sheet's entrance has settled.
const Gallery::Options kSettled{.at = 1.0, .margin = 16};

}  // namespace

// sidebar is passed by name because it already has the shape of the lambdas below: it takes the
// context and returns a new widget.
GALLERY_WIDGET("sidebar-sections", sidebar, kSettled);

GALLERY_SHEET("node-inspector-folder", [](const Gallery::Context& c) {
    return new NodeInspector(inspectedFolder(), 80'000'000'000, false, fileManager(), environment(c));
}, kSettled);

// The third argument is true here and false in the other two inspector pictures.
GALLERY_SHEET("node-inspector-summary-scanning", [](const Gallery::Context& c) {
    const std::string root = "/home/pat/Projects";
    // The summary node is no directory yet has a child, and its own 250'000'000 bytes are far from
    // the child's 100, so a view that showed the child's size in place of the node's would stand
    // out.
    auto summary = node(root + "/__other", "Other", 250'000'000, DiskCategory::files, false,
                        {node(root + "/s1", "s1", 100, DiskCategory::build, true)}, true);
    auto* view = new NodeInspector(summary, 300'000'000'000, true, fileManager(), environment(c));
    return view;
}, kSettled);

GALLERY_SHEET("node-inspector-file", [](const Gallery::Context& c) {
    // The hostile text is both the displayed name and part of the path. The byte figure after the
    // node is 0, where the other inspector pictures pass 80 and 300 billion, so this one covers
    // the zero case.
    return new NodeInspector(node("/home/pat/" + kHostile, kHostile, 4'000'000'000, DiskCategory::models, false), 0,
                             false, fileManager(), environment(c));
}, kSettled);

GALLERY_SHEET("scan-issues-sheet", [](const Gallery::Context& c) {
    ScanIssuesView::Inputs inputs;
    // The count is larger than the list: 57 issues with only 20 paths, which leaves 37 that the
    // sheet cannot name.
    inputs.count = 57;
    for (int i = 0; i < 20; ++i)
        inputs.paths.push_back(i == 2 ? "/home/pat/" + kHostile : kLongFolder + "/locked-" + std::to_string(i));
    // The keys are copied from the list so that they match byte for byte, which is why the paths
    // must be filled first. Only entries 0 and 2 have a reason, the second being the hostile path;
    // the other 18 have none.
    inputs.reasons[inputs.paths[0]] = "Permission denied";
    inputs.reasons[inputs.paths[2]] = "The folder changed while it was being measured";
    inputs.photosSkippedCount = 1;
    inputs.action = ScanGapAction::fullDiskAccess;
    return new ScanIssuesView(inputs, fileManager(), environment(c));
}, kSettled);

GALLERY_SHEET("recommendation-inspector", [](const Gallery::Context& c) {
    // This has to be a copy. front() returns a reference into the temporary vector, which is gone
    // at the end of the statement, so a reference here would dangle.
    const Recommendation item = reviewItems().front();
    std::map<std::string, int64_t> sizes;
    // Every third path gets a size: i = 0, 3, up to 39, which makes 14 of 40. The first is a known
    // size of 0, which differs from no entry at all, and the last is 39 * 70'000'000 =
    // 2'730'000'000. Of the hostile names, 3 and 24 have a size and the other four do not.
    for (size_t i = 0; i < item.paths.size(); i += 3)
        sizes[item.paths[i]] = static_cast<int64_t>(i) * 70'000'000;
    return new RecommendationInspector(item, sizes, false, [] { return true; }, fileManager(), environment(c));
}, kSettled);

GALLERY_SHEET("recommendation-inspector-stale", [](const Gallery::Context& c) {
    // Only one of the item's three paths has a size, and its 2'000'000'000 is below the item's
    // 2'650'000'000. The flag after the map is true here and false in the other two pictures of
    // this inspector.
    return new RecommendationInspector(safeItems()[1], {{kLongFolder, 2'000'000'000}}, true, [] { return true; },
                                       fileManager(), environment(c));
}, kSettled);

// A command naming a folder with hidden characters: shown as marks, with the note that the copy
// holds the exact bytes.
GALLERY_SHEET(
    "recommendation-inspector-hidden-characters",
    [](const Gallery::Context& c) {
        // One string serves as the path, the quoted part of the command and the key of the size
        // map, so the three cannot drift apart. The single quotes in the command hold because
        // kHostile contains no single quote itself.
        const std::string folder = "/home/pat/Projects/" + kHostile + "/.next";
        return new RecommendationInspector(
            recommendation("next", "Next.js build output", "1 generated .next folder", 2'650'000'000,
                           RecommendationKind::safe, {folder},
                           "rm -rf --one-file-system -- '" + folder + "'"),
            {{folder, 2'650'000'000}}, false, [] { return true; }, fileManager(), environment(c));
    },
    kSettled);

GALLERY_SHEET("script-preview-overview", [](const Gallery::Context& c) {
    std::vector<Recommendation> items = safeItems();
    // Looping directly over the returned vector is fine, since the loop keeps the temporary alive
    // until it ends. The sheet gets five items, the safe ones first.
    for (const Recommendation& item : reviewItems())
        items.push_back(item);
    return new ScriptPreviewView(items, false, [] { return true; }, environment(c));
});

GALLERY_SHEET("script-preview-full-text", [](const Gallery::Context& c) {
    std::vector<Recommendation> items = safeItems();
    // Only the single-path review item is added, so the forty download paths stay out of this
    // text.
    items.push_back(reviewItems()[1]);
    auto* view = new ScriptPreviewView(items, true, [] { return true; }, environment(c));
    // Switched before the view is returned, so the picture is taken with the full text already
    // asked for.
    view->showFullText(true);
    return view;
});

// Review items alone, with no safe item among them.
GALLERY_SHEET("script-preview-notes", [](const Gallery::Context& c) {
    return new ScriptPreviewView(reviewItems(), true, [] { return true; }, environment(c));
});

GALLERY_SHEET("cleanup-confirmation-sheet", [](const Gallery::Context& c) {
    std::vector<Recommendation> items = safeItems();
    // The amount is passed separately and is not the items' sum of 7'690'000'000, so editing
    // safeItems() leaves it as it is.
    return new CleanupConfirmationView(items, 7'000'000'000, 2, environment(c));
});

GALLERY_SHEET("cleanup-result-sheet", [](const Gallery::Context& c) {
    CleanupReport report;
    CleanupItemResult ok;
    ok.id = "npm";
    ok.title = "npm cache";
    ok.succeeded = true;
    ok.detail = "npm finished its cache cleanup.";
    CleanupItemResult partial;
    partial.id = "next";
    partial.title = "Next.js build output of a project whose recommendation title runs well past its card's width";
    partial.detail = "Moved 1 of 3 folders to the Trash.";
    // The counts, the sentence in detail and the list of failures describe the same outcome and
    // are kept in step by hand: 1 moved + 2 failed = 3 folders.
    partial.movedFolders = 1;
    partial.totalFolders = 3;
    partial.failedFolders = {{kLongFolder, "The folder changed after the scan"}, {"/home/pat/" + kHostile, "Busy"}};
    report.results = {ok, partial};
    auto* view = new CleanupResultView(report, fileManager(), environment(c));
    view->setMapState(false, false);
    // The control is looked up by its object name and clicked by method name, so neither is
    // checked by the compiler. If the name changes, the lookup gives null and the picture is made
    // without the click.
    if (auto* disclosure = view->findChild<QWidget*>(QStringLiteral("failedFolders")))
        QMetaObject::invokeMethod(disclosure, "click");
    return view;
});

// Right after a cleanup, while the map is refreshed: the turning indicator beside the status line.
GALLERY_SHEET("cleanup-result-sheet-refreshing", [](const Gallery::Context& c) {
    CleanupReport report;
    CleanupItemResult ok;
    ok.id = "npm";
    ok.title = "npm cache";
    ok.succeeded = true;
    ok.detail = "npm finished its cache cleanup.";
    report.results = {ok};
    auto* view = new CleanupResultView(report, fileManager(), environment(c));
    // The first flag is the difference from the picture above, which passes false for both.
    view->setMapState(true, false);
    return view;
});

// The shared move sheets of the tools: a confirmation with one card, one with many cards (long
// and hostile paths, sizes), and a report with one of three items left in place.
namespace {

const std::string kHostileDownload = "/home/pat/Downloads/<b>not bold</b> & %1 \xE2\x80\xAEtxt.exe\nsecond line \xFF.zip";
const std::string kLongAsset =
    "/home/pat/Projects/an-extremely-long-project-name-that-keeps-going/packages/frontend/public/assets/"
    "videos/product-walkthrough-final-final-v3 (copy 2).mp4";

// The first three cards use the fixed paths and later ones are generated, so a count of 1 shows
// only kLongAsset and 2000 adds "Album 3" to "Album 1999". The sizes in the cards and the heading
// are fixed text and do not follow the count.
QWidget* moveConfirmation(const Gallery::Context& context, int count) {
    std::vector<PathCard> cards;
    const std::vector<std::string> paths = {kLongAsset, kHostileDownload, "/home/pat/Pictures/IMG_2041 copy.HEIC"};
    for (int i = 0; i < count; ++i) {
        PathCard card;
        // The bound must stay equal to the number of entries in paths, or the index runs past the
        // end or skips an entry.
        card.path = i < 3 ? paths[static_cast<size_t>(i)] : "/home/pat/Music/Album " + std::to_string(i) + "/track.flac";
        // Keeps what follows the last slash, such as "track.flac". With no slash, rfind gives
        // npos, adding 1 wraps to 0, and the whole path becomes the title.
        card.title = SheetParts::name(card.path.substr(card.path.rfind('/') + 1));
        card.trailing = QStringLiteral("1.2 GB");
        card.symbol = QStringLiteral("doc.on.doc.fill");
        cards.push_back(card);
    }
    // Only a count of exactly 1 takes the singular, here and on the move button: "1 exact copy",
    // but "2000 exact copies".
    auto* sheet = new MoveSheetFrame(QSize(630, 550), 16, QStringLiteral("Review duplicate files"),
                                     QString::number(count) + (count == 1 ? " exact copy" : " exact copies") +
                                         QStringLiteral(" · 4.2 GB logical size"),
                                     environment(context));
    sheet->addNote(QStringLiteral("Tavrik will verify each selected file and an unchanged copy again before moving "
                                  "anything. Changed or unreadable files will stay in place."));
    auto* list = new PathCardList(PathCardList::confirmationStyle(), environment(context));
    // The cards are moved into the list, so the local vector must not be read after this.
    list->setCards(std::move(cards));
    sheet->addList(list);
    sheet->addNote(QStringLiteral("Files in Trash still use disk space until you empty it. Reflinked copies may "
                                  "already share blocks, so recovered space can be lower than the logical size shown."),
                   11);
    // No handler is connected to either button, so clicking them here starts no move.
    QPushButton* cancel = SheetParts::button(QStringLiteral("Cancel"));
    QPushButton* move = SheetParts::button(QStringLiteral("Move ") + QString::number(count) +
                                           (count == 1 ? " file" : " files") + QStringLiteral(" to Trash"));
    sheet->addButtonRow({cancel, nullptr, move}, nullptr);
    return sheet;
}


}  // namespace

GALLERY_SHEET("move-sheet-confirmation-one", [](const Gallery::Context& c) { return moveConfirmation(c, 1); });
GALLERY_SHEET("move-sheet-confirmation-many", [](const Gallery::Context& c) { return moveConfirmation(c, 2000); });

// The heading is written by hand to agree with the outcomes below: two true and one false give "2
// moved · 1 stayed", and 2.4 GB is twice the 1.2 GB shown on each confirmation card.
GALLERY_SHEET("move-sheet-report", [](const Gallery::Context& c) {
    auto* sheet = new MoveSheetFrame(QSize(620, 500), 15, QStringLiteral("Some copies stayed put"),
                                     QStringLiteral("2 moved · 1 stayed · 2.4 GB logical size"), environment(c));
    auto* list = new PathCardList(PathCardList::reportStyle(), environment(c));
    list->setCards({PathCard::outcome(kLongAsset, true, QStringLiteral("Moved to Trash")),
                    PathCard::outcome(kHostileDownload, false,
                                      QStringLiteral("This copy changed after the scan. Scan again.")),
                    PathCard::outcome("/home/pat/Pictures/IMG_2041 copy.HEIC", true, QStringLiteral("Moved to Trash"))});
    sheet->addList(list);
    QPushButton* done = SheetParts::button(QStringLiteral("Done"));
    QPushButton* again = SheetParts::button(QStringLiteral("Scan duplicates again"));
    auto* note = new Paragraph(QStringLiteral("Empty Trash to reclaim space. Rescan the disk map separately for "
                                              "current folder sizes."),
                               {11}, Theme::secondary());
    // The note shares the row with the buttons instead of standing above it as in the
    // confirmation.
    sheet->addButtonRow({note, done, again}, nullptr);
    return sheet;
});
