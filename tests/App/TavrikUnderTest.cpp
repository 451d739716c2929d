// The application as the process tests run it: the same run as the program's (runTavrik), with
// what these tests need of it, each asked for by a variable of the test's environment:
// - TAVRIK_TEST_TERMINATION_LOG: every termination stage appends its name to the named file;
// - TAVRIK_TEST_JOBS_READ_FIFO: every background job first reads the named FIFO to its end, so
//   jobs hang as on a mount that does not answer until the test lets them go;
// - TAVRIK_TEST_HELD_FOLDER and TAVRIK_TEST_HELD_FOLDER_FIFO: every read of the facts of a folder
//   a scan is asked for, at or inside the held folder, first reads the FIFO to its end, as on a
//   mount that does not answer;
// - TAVRIK_TEST_WATCHER_HELD_NAME and TAVRIK_TEST_WATCHER_HELD_FIFO: the scan session's watcher,
//   before it lists a folder of that name that appeared in its tree, reads the FIFO to its end;
// - TAVRIK_QUIT_AFTER_MS: the application quits after that many milliseconds.

#include "App/AppServices.h"
#include "App/TavrikMain.h"
#include "App/TerminationHook.h"
#include "DiskMap/ScanFolderFacts.h"
#include "Persistence/ScanSessionCache.h"
#include "Platform/Paths.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

namespace {

void recordTerminationStages(TerminationHook& hook) {
    const QByteArray log = qgetenv("TAVRIK_TEST_TERMINATION_LOG");
    if (log.isEmpty()) return;
    for (TerminationStage stage : kAllTerminationStages) {
        hook.add(stage, [log, stage] {
            QFile file(QFile::decodeName(log));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
            file.write(QByteArray::fromStdString(std::string(stageName(stage))) + "\n");
        });
    }
}

// Opens the file and reads it to its end: a FIFO waits for a writer, then for it to close.
void readToTheEnd(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
}

void holdJobs(AppServices& services) {
    const QByteArray fifo = qgetenv("TAVRIK_TEST_JOBS_READ_FIFO");
    if (fifo.isEmpty()) return;
    services.runInBackground = [path = fifo.toStdString(), run = services.runInBackground](std::function<void()> job) {
        run([path, job = std::move(job)] {
            readToTheEnd(path);
            job();
        });
    };
}

void holdFolder(AppServices& services) {
    const QByteArray folder = qgetenv("TAVRIK_TEST_HELD_FOLDER");
    const QByteArray fifo = qgetenv("TAVRIK_TEST_HELD_FOLDER_FIFO");
    if (folder.isEmpty() || fifo.isEmpty()) return;
    services.readScanFolder = [held = folder.toStdString(), path = fifo.toStdString()](const std::string& asked) {
        if (Paths::isSameOrInside(asked, held)) readToTheEnd(path);
        return ScanFolderFacts::read(asked);
    };
}

void holdWatcher() {
    const QByteArray name = qgetenv("TAVRIK_TEST_WATCHER_HELD_NAME");
    const QByteArray fifo = qgetenv("TAVRIK_TEST_WATCHER_HELD_FIFO");
    if (name.isEmpty() || fifo.isEmpty()) return;
    ScanSessionCache::shared().setBeforeListingNewFolder(
        [held = name.toStdString(), path = fifo.toStdString()](const std::string& folder) {
            if (Paths::lastComponent(folder) == held) readToTheEnd(path);
        });
}

void prepareServices(AppServices& services) {
    holdJobs(services);
    holdFolder(services);
    holdWatcher();
}

void quitLater(QApplication& app) {
    if (qEnvironmentVariableIsSet("TAVRIK_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("TAVRIK_QUIT_AFTER_MS"), &app, &QApplication::quit);
}

}  // namespace

int main(int argc, char** argv) {
    return runTavrik(argc, argv, {.servicesMade = prepareServices, .terminationHookMade = recordTerminationStages,
                                  .shown = quitLater});
}
