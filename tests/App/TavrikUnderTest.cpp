// The application as the process tests run it: the same run as the program's (runTavrik), with
// what these tests need of it, each asked for by a variable of the test's environment:
// - TAVRIK_TEST_TERMINATION_LOG: every termination stage appends its name to the named file;
// - TAVRIK_TEST_JOBS_READ_FIFO: every background job first reads the named FIFO to its end, so
//   jobs hang as on a mount that does not answer until the test lets them go;
// - TAVRIK_QUIT_AFTER_MS: the application quits after that many milliseconds.

#include "App/AppServices.h"
#include "App/TavrikMain.h"
#include "App/TerminationHook.h"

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

void holdJobs(AppServices& services) {
    const QByteArray fifo = qgetenv("TAVRIK_TEST_JOBS_READ_FIFO");
    if (fifo.isEmpty()) return;
    services.runInBackground = [path = fifo.toStdString(), run = services.runInBackground](std::function<void()> job) {
        run([path, job = std::move(job)] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                char buffer[64];
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
                ::close(fd);
            }
            job();
        });
    };
}

void quitLater(QApplication& app) {
    if (qEnvironmentVariableIsSet("TAVRIK_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("TAVRIK_QUIT_AFTER_MS"), &app, &QApplication::quit);
}

}  // namespace

int main(int argc, char** argv) {
    return runTavrik(argc, argv, {.servicesMade = holdJobs, .terminationHookMade = recordTerminationStages,
                                  .shown = quitLater});
}
