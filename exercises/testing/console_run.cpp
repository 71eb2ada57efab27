/*
 * Runs console code for tests and collects its results. run_console calls a function in this
 * process, with the three standard streams tied to files in a temporary directory, while
 * expect_prints starts a built program as a process of its own and compares what it gave back.
 */
#include "console_run.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#include "session_fixture.h"

namespace exercises::testing {

namespace {

namespace fs = std::filesystem;
using dosdeck::testing::StreamFromFile;

std::string contents(const fs::path& file)
{
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

}  // namespace

ConsoleOutcome run_console(const ConsoleSetup& setup, const std::function<void()>& body)
{
    fs::path dir = dosdeck::testing::make_temp_dir("console-run");
    // The temporary stream closes at the end of this statement, so the input is in the file before
    // it is opened as standard input.
    std::ofstream(dir / "in", std::ios::binary) << setup.input;
    ConsoleOutcome outcome;
    {
        constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
        StreamFromFile in(STDIN_FILENO, dir / "in", O_RDONLY);
        StreamFromFile out(STDOUT_FILENO, dir / "out", kWrite);
        StreamFromFile err(STDERR_FILENO, dir / "err", kWrite);
        // Declared after the streams and so destroyed before them: the session lives wholly within
        // the redirection.
        dosdeck::testing::HeadlessSession run(
            { .script = setup.script, .delay_unit = setup.delay_unit, .time_of_day = setup.time_of_day });
        outcome.status = run.run(body);
        outcome.ended_at = run.program_time();
    }
    // The files are read after the block has ended the redirection, and before the directory is
    // removed.
    outcome.out = contents(dir / "out");
    outcome.err = contents(dir / "err");
    fs::remove_all(dir);
    return outcome;
}

void expect_prints(const std::string& program, const ProgramCase& expected)
{
    auto result = dosdeck::testing::run_process(program, {}, expected.input);
    EXPECT_EQ(result.status, expected.status) << "input: " << expected.input;
    EXPECT_EQ(result.out, expected.out) << "input: " << expected.input;
    EXPECT_EQ(result.err, expected.err) << "input: " << expected.input;
}

}  // namespace exercises::testing
