#include "screen_hasher.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <future>
#include <stdexcept>

#include "sha256.h"

namespace dosdeck {
namespace {

// A screen that tells its number by its first pixels.
std::unique_ptr<Framebuffer> numbered_screen(int number)
{
    auto screen = std::make_unique<Framebuffer>();
    for (int bit = 0; bit < 8; ++bit)
        screen->set(bit, 0, (number >> bit) & 1 ? 15 : 0);
    return screen;
}

int number_of(std::span<const uint8_t> pixels)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit)
        number |= pixels[bit] ? 1 << bit : 0;
    return number;
}

// Each copy is of the screen as it was when given, and the hashes come in
// that order, with any number of threads and more copies than threads.
TEST(ScreenHasher, HashesCopiesAsGivenInTheOrderGiven)
{
    for (unsigned threads : { 1u, 2u, 4u }) {
        ScreenHasher hasher(threads, sha256_hex);
        Framebuffer screen;
        constexpr int kCopies = 20;
        for (int i = 0; i < kCopies; ++i) {
            screen = *numbered_screen(i);
            hasher.give(screen);
        }
        screen.clear();
        EXPECT_EQ(hasher.pending(), size_t { kCopies });
        for (int i = 0; i < kCopies; ++i) {
            ScreenHasher::Hashed hashed = hasher.take_oldest();
            EXPECT_EQ(hashed.hash, sha256_hex(numbered_screen(i)->pixels())) << threads << " threads, copy " << i;
            EXPECT_EQ(number_of(hashed.screen->pixels()), i);
            hasher.reuse(std::move(hashed.screen));
        }
        EXPECT_EQ(hasher.pending(), size_t { 0 });
    }
}

// The first copy is held back until the second has been hashed: it is
// still taken first, and the oldest is not done while it is held.
TEST(ScreenHasher, ALaterHashThatComesFirstWaitsForTheOlderOnes)
{
    std::promise<void> release_first, second_hashed;
    std::shared_future<void> released = release_first.get_future().share();
    ScreenHasher hasher(2, [&](std::span<const uint8_t> pixels) {
        const int number = number_of(pixels);
        if (number == 0)
            released.wait();
        else
            second_hashed.set_value();
        return std::to_string(number);
    });
    hasher.give(*numbered_screen(0));
    hasher.give(*numbered_screen(1));
    second_hashed.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // for the second to be marked done
    EXPECT_FALSE(hasher.oldest_done());
    release_first.set_value();
    EXPECT_EQ(hasher.take_oldest().hash, "0");
    EXPECT_EQ(hasher.take_oldest().hash, "1");
}

// A stop signal must reach the program's own thread, to end a wait it is in.
TEST(ScreenHasher, ItsThreadsTakeNoSignals)
{
    ScreenHasher hasher(2, [](std::span<const uint8_t>) {
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        std::string taken;
        for (int signal_number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD })
            taken += sigismember(&blocked, signal_number) ? "" : std::to_string(signal_number) + " ";
        return taken;
    });
    hasher.give(Framebuffer {});
    hasher.give(Framebuffer {});
    EXPECT_EQ(hasher.take_oldest().hash, "");
    EXPECT_EQ(hasher.take_oldest().hash, "");
    sigset_t mine;
    pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_FALSE(sigismember(&mine, SIGINT));  // the caller's own mask is as it was
}

TEST(ScreenHasher, WhatTheHashThrowsReachesTheTaker)
{
    ScreenHasher hasher(1, [](std::span<const uint8_t>) -> std::string { throw std::runtime_error("no hash"); });
    hasher.give(Framebuffer {});
    EXPECT_THROW(hasher.take_oldest(), std::runtime_error);
}

// Copies not yet hashed when the hasher goes are dropped, its threads joined.
TEST(ScreenHasher, GoesWithCopiesStillWaiting)
{
    ScreenHasher hasher(1, sha256_hex);
    for (int i = 0; i < 50; ++i)
        hasher.give(*numbered_screen(i));
}

}  // namespace
}  // namespace dosdeck
