#include "screen_hasher.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>
#include <utility>

namespace dosdeck {

namespace {

// More threads would hash faster than one program thread can copy screens.
constexpr unsigned kMostThreads = 4;

}  // namespace

unsigned ScreenHasher::threads_available()
{
#ifdef __EMSCRIPTEN__
    return 0;
#else
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
        ? CPU_COUNT(&allowed)
        : static_cast<int>(std::thread::hardware_concurrency());
    return processors <= 1 ? 0 : std::min(static_cast<unsigned>(processors), kMostThreads);
#endif
}

// The threads take no signals: a stop signal is the program's thread's, to
// end a wait it is in.
ScreenHasher::ScreenHasher(unsigned threads, HashFunction hash) : m_hash(std::move(hash))
{
    // A new thread inherits its creator's signal mask, so everything is blocked before the threads
    // start and the caller's mask is put back after.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ScreenHasher::~ScreenHasher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work_given.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ScreenHasher::give(const Framebuffer& screen)
{
    auto job = std::make_unique<Job>();
    {
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            job->screen = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    // The copy is made outside the lock: no thread sees the job before it is queued.
    if (job->screen)
        *job->screen = screen;
    else
        job->screen = std::make_unique<Framebuffer>(screen);
    {
        std::lock_guard lock(m_mutex);
        // The plain pointer must be taken before the next line moves the job away.
        m_unstarted.push_back(job.get());
        m_jobs.push_back(std::move(job));
    }
    m_work_given.notify_one();
}

size_t ScreenHasher::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

// Asked at every poll, so without the lock: a job is done once its hash is
// written, which the flag's store publishes.
bool ScreenHasher::oldest_done() const
{
    return !m_jobs.empty() && m_jobs.front()->done.load(std::memory_order_acquire);
}

ScreenHasher::Hashed ScreenHasher::take_oldest()
{
    std::unique_lock lock(m_mutex);
    m_work_done.wait(lock, [this] { return m_jobs.front()->done.load(); });
    std::unique_ptr<Job> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    if (job->error)
        std::rethrow_exception(job->error);
    return { std::move(job->hash), std::move(job->screen) };
}

void ScreenHasher::reuse(std::unique_ptr<Framebuffer> screen)
{
    std::lock_guard lock(m_mutex);
    m_spare.push_back(std::move(screen));
}

void ScreenHasher::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work_given.wait(lock, [this] { return m_stopping || !m_unstarted.empty(); });
        if (m_stopping)
            return;
        Job* job = m_unstarted.front();
        m_unstarted.pop_front();
        lock.unlock();
        std::string hash;
        std::exception_ptr error;
        try {
            hash = m_hash(job->screen->pixels());
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        job->hash = std::move(hash);
        job->error = error;
        job->done.store(true, std::memory_order_release);
        m_work_done.notify_all();
    }
}

}  // namespace dosdeck
