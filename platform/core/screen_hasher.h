// Copies of the screen hashed on threads of their own, so that a replay's
// check lines cost the program only the copy. The hashes come back in the
// order the copies went in, however the threads finish them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "framebuffer.h"

namespace dosdeck {

class ScreenHasher {
public:
    using HashFunction = std::function<std::string(std::span<const uint8_t>)>;

    // The threads hashing may have here: one for each processor the process
    // may run on, up to 4, natively; none where it may run on one alone
    // (threads sharing the program's processor only add switches between
    // them), nor in the browser, which has no threads.
    static unsigned threads_available();

    ScreenHasher(unsigned threads, HashFunction hash);
    // Joins the threads; copies not yet started are dropped.
    ~ScreenHasher();
    ScreenHasher(const ScreenHasher&) = delete;
    ScreenHasher& operator=(const ScreenHasher&) = delete;

    // Starts hashing a copy of the screen as it is now.
    void give(const Framebuffer& screen);
    // Copies given and not yet taken back.
    size_t pending() const;
    bool oldest_done() const;

    struct Hashed {
        std::string hash;
        std::unique_ptr<Framebuffer> screen;  // the copy that was hashed
    };
    // The oldest copy not yet taken (there must be one), with its hash, once
    // it has one.
    Hashed take_oldest();
    // A copy taken back, to be filled again by a later give.
    void reuse(std::unique_ptr<Framebuffer> screen);

private:
    struct Job {
        std::unique_ptr<Framebuffer> screen;
        std::string hash;
        std::exception_ptr error;  // what the hash function threw, thrown again to the taker
        std::atomic<bool> done { false };
    };

    void work();

    HashFunction m_hash;
    mutable std::mutex m_mutex;
    std::condition_variable m_work_given;
    std::condition_variable m_work_done;
    // In the order given; only the program's thread changes it, so that
    // thread reads it without the lock.
    std::deque<std::unique_ptr<Job>> m_jobs;
    std::deque<Job*> m_unstarted;
    std::vector<std::unique_ptr<Framebuffer>> m_spare;
    bool m_stopping { false };
    std::vector<std::thread> m_threads;
};

}  // namespace dosdeck
