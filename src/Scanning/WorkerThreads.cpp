#include "Scanning/WorkerThreads.h"

#include <system_error>
#include <thread>
#include <vector>

#include "Platform/CrashHandler.h"

namespace WorkerThreads {

void run(size_t count, const std::function<void()>& work) {
    if (count == 0) return;
    std::vector<std::jthread> helpers;
    helpers.reserve(count - 1);
    for (size_t index = 1; index < count; ++index) {
        try {
            helpers.emplace_back([&work] {
                CrashHandler::prepareThread();
                work();
            });
        } catch (const std::system_error&) {
            break;  // the threads that did start take every share
        }
    }
    work();
}

}  // namespace WorkerThreads
