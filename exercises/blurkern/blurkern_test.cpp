/*
 * Checks the blur kernel on two levels: FillTable and CentreSum are called directly and compared
 * with numbers, and the whole program is run and its screen text, error text, exit status and file
 * are compared byte for byte. The expected texts are built once by Table from the two literal
 * grids, at width 10 for the screen and 11 for the file. Runs of the built binary go through the
 * fixture, which gives them a temporary directory as drive C. The last test calls the program's
 * main in this process with a scripted keyboard, to time its end.
 */
#include "blurkern.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "console_run.h"
#include "session_fixture.h"

namespace blurkern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The cells printed with six decimals, worked apart from this code.
const char* const kPlain[7][7] = {
    { "0.000003", "0.000064", "0.000410", "0.000760", "0.000410", "0.000064", "0.000003" },
    { "0.000064", "0.001408", "0.008973", "0.016634", "0.008973", "0.001408", "0.000064" },
    { "0.000410", "0.008973", "0.057170", "0.105987", "0.057170", "0.008973", "0.000410" },
    { "0.000760", "0.016634", "0.105987", "0.196488", "0.105987", "0.016634", "0.000760" },
    { "0.000410", "0.008973", "0.057170", "0.105987", "0.057170", "0.008973", "0.000410" },
    { "0.000064", "0.001408", "0.008973", "0.016634", "0.008973", "0.001408", "0.000064" },
    { "0.000003", "0.000064", "0.000410", "0.000760", "0.000410", "0.000064", "0.000003" },
};
// Each plain cell divided by the sum 0.999909, so the centre goes from 0.196488 to 0.196505. Cells
// below 0.01 change too little to show in six decimals.
const char* const kNormalised[7][7] = {
    { "0.000003", "0.000064", "0.000410", "0.000760", "0.000410", "0.000064", "0.000003" },
    { "0.000064", "0.001408", "0.008973", "0.016636", "0.008973", "0.001408", "0.000064" },
    { "0.000410", "0.008973", "0.057175", "0.105997", "0.057175", "0.008973", "0.000410" },
    { "0.000760", "0.016636", "0.105997", "0.196505", "0.105997", "0.016636", "0.000760" },
    { "0.000410", "0.008973", "0.057175", "0.105997", "0.057175", "0.008973", "0.000410" },
    { "0.000064", "0.001408", "0.008973", "0.016636", "0.008973", "0.001408", "0.000064" },
    { "0.000003", "0.000064", "0.000410", "0.000760", "0.000410", "0.000064", "0.000003" },
};

// Each cell padded on the right to the width, a line end after each row.
std::string Table(const char* const cells[7][7], size_t width)
{
    std::string text;
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j)
            text += cells[i][j] + std::string(width - 8, ' ');
        text += "\n";
    }
    return text;
}

const std::string kScreen = Table(kPlain, 10) + "\n sum=0.999909, guass radius=0.900000,result0=216.524469\n"
    + Table(kNormalised, 10) + "\nresult1=217\n";
const std::string kFileRun = "-------------------------\n" + Table(kPlain, 11)
    + "\n sum=0.999909,guass radius=0.900000\n" + Table(kNormalised, 11) + "\nresult=217";

TEST(Table, RowsAreSeventyCharactersOnTheScreenAndSeventySevenInTheFile)
{
    // Seven cells of 10 give 70; getline drops the line end, so it is not counted.
    std::istringstream lines(Table(kPlain, 10));
    std::string line;
    while (std::getline(lines, line))
        EXPECT_EQ(line.size(), 70u);
    EXPECT_EQ(Table(kPlain, 11).find('\n'), 77u);
}

TEST(FillTable, HoldsTheGaussianAndItsSum)
{
    double a[7][7];
    // A is 1 / (2 pi r r) with r = 0.9, which is also the centre cell, as exp(0) is 1.
    double A = 1.0 / (6.283185307179586 * 0.81);
    // This call fills the table, so it has to come before the checks that read a.
    EXPECT_NEAR(FillTable(a, 0.9, A), 0.9999090297814742, 1e-15);
    EXPECT_NEAR(a[3][3], 0.19648758, 1e-8);
    // The corner has offsets -3 and 3: exp(-18 / 1.62) times A.
    EXPECT_NEAR(a[0][6], 2.9365735e-6, 1e-13);
    // Offsets (-1, 2) and (2, -1) both have the square sum 5, so exact equality is expected and no
    // tolerance is needed.
    EXPECT_EQ(a[2][5], a[5][2]);
    EXPECT_NEAR(CentreSum(a) * 255.0, 216.524469, 1e-6);
}

class BlurkernProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh directory for each test keeps the appending program from adding to another
        // test's file.
        m_dir = dosdeck::testing::make_temp_dir("blurkern-test");
        fs::create_directories(m_dir / "c");
        fs::create_directories(m_dir / "work");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    dosdeck::testing::ProcessResult RunBlurkern()
    {
        return dosdeck::testing::run_process(
            DOSDECK_BIN_DIR "/blurkern", { { "DOSDECK_DRIVE_C", (m_dir / "c").string() } }, "", m_dir / "work");
    }
    // The place of kFileName with c standing for the drive. SetUp makes only c itself, so tc and
    // mycode do not exist before a first run.
    fs::path File() const { return m_dir / "c" / "tc" / "mycode" / "gauss.txt"; }
    std::string FileText() const
    {
        std::ostringstream text;
        // Binary mode keeps line ends as written. A file that cannot be read gives an empty
        // string, which then fails the comparison.
        text << std::ifstream(File(), std::ios::binary).rdbuf();
        return text.str();
    }
    std::vector<fs::path> Entries() const
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir))
            entries.push_back(entry.path());
        return entries;
    }

    fs::path m_dir;
};

TEST_F(BlurkernProgram, ShowsBothTablesAndWritesThemToANewFile)
{
    auto result = RunBlurkern();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kScreen);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(FileText(), kFileRun);
}

// The last line has no line end, so the next run's dashes follow it.
TEST_F(BlurkernProgram, AppendsEveryRunToTheFile)
{
    RunBlurkern();
    auto second = RunBlurkern();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(FileText(), kFileRun + kFileRun);
    EXPECT_NE(FileText().find("\nresult=217-------------------------\n"), std::string::npos);
}

TEST_F(BlurkernProgram, AFileThatCannotBeOpenedIsReportedAndNothingElseWritten)
{
    // A directory in the file's place makes opening it for writing fail, whoever runs the test.
    fs::create_directories(File());
    // Taken after the directory is made, so the comparison at the end shows only what the program
    // itself added.
    auto before = Entries();
    auto result = RunBlurkern();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kScreen);
    EXPECT_EQ(result.err,
        "blurkern: could not write c:\\tc\\mycode\\gauss.txt (Is a directory); the tables were only shown\n");
    EXPECT_EQ(Entries(), before);
}

TEST_F(BlurkernProgram, AFileThatFillsUpIsReported)
{
    fs::create_directories(File().parent_path());
    // /dev/full can be opened, but writing to it fails for lack of space, so this reaches the
    // write error and not the open error.
    fs::create_symlink("/dev/full", File());
    auto result = RunBlurkern();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kScreen);
    EXPECT_EQ(result.err,
        "blurkern: could not write c:\\tc\\mycode\\gauss.txt (No space left on device); the tables were only shown\n");
}

TEST(BlurkernMain, WaitsForAKeyAtTheEnd)
{
    // Inside this namespace main is blurkern::main. The script goes on for 100 ms after the key,
    // so an end at 500 ms is the key's doing.
    auto outcome = exercises::testing::run_console({ .script = "wait 500\nkey x\nwait 100\n" }, main);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.ended_at, 500ms);
    EXPECT_EQ(outcome.out, kScreen);
}

}  // namespace
}  // namespace blurkern
