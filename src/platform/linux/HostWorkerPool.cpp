#include "platform/linux/HostWorkerPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/Check.h"

namespace qvt::host {

namespace {

thread_local bool tlsIsWorkerThread = false;

int niceFor(QualityOfService qos) {
    switch (qos) {
        case QualityOfService::background: return 10;
        case QualityOfService::utility: return 5;
        case QualityOfService::userInitiated:
        case QualityOfService::userInteractive: return 0;
    }
    return 0;
}

// Thread names are limited to 15 bytes; the end of a reverse-DNS label is the telling part.
std::string threadName(const std::string& label) {
    return label.size() <= 15 ? label : label.substr(label.size() - 15);
}

}  // namespace

HostWorkerPool::HostWorkerPool(std::string label, QualityOfService qos, int threadCount)
    : work_(std::make_shared<WorkItemQueue>(std::move(label))) {
    QVT_CHECK(threadCount > 0);
    threads_.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i) threads_.emplace_back([this, qos] { runThread(qos); });
}

HostWorkerPool::~HostWorkerPool() {
    shutdown();
    join();
}

void HostWorkerPool::join() {
    for (auto& thread : threads_) {
        if (!thread.joinable()) continue;
        QVT_CHECK(thread.get_id() != std::this_thread::get_id());
        thread.join();
    }
}

bool HostWorkerPool::isWorkerThread() {
    return tlsIsWorkerThread;
}

void HostWorkerPool::runThread(QualityOfService qos) {
    tlsIsWorkerThread = true;
    pthread_setname_np(pthread_self(), threadName(work_->label()).c_str());
    // Failing to lower the priority is harmless: the work still runs.
    if (int nice = niceFor(qos); nice != 0)
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
    while (auto task = work_->waitForDue()) {
        {
            WorkItemQueue::CurrentScope scope(work_.get());
            (*task)();
        }
        // The closure (and what it captured) is destroyed here, outside any lock.
        task.reset();
    }
    endedThreads_.fetch_add(1);
}

}  // namespace qvt::host
