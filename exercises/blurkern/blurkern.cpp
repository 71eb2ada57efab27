#include "blurkern.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "dosdeck/conio.h"
#include "dosdeck/dos.h"

namespace blurkern {

namespace {

// The file's share of the output, written only when the file could be opened.
template <typename... Values>
void ToFile(std::FILE* stream, const char* format, Values... values)
{
    if (stream)
        std::fprintf(stream, format, values...);
}

// 0 when everything reached the file, else the error that stopped it; the
// file is closed either way.
int CloseFile(std::FILE* stream)
{
    errno = 0;
    bool failed = std::ferror(stream) != 0;
    failed = std::fclose(stream) != 0 || failed;
    return failed ? (errno ? errno : EIO) : 0;
}

}  // namespace

double Gauss(int16_t i, int16_t j, double r, double A)
{
    double exponent = -(i * i + j * j) / (2.0 * r * r);
    return A * std::exp(exponent);
}

double FillTable(double a[7][7], double r, double A)
{
    double sum = 0;
    for (int16_t i = -3; i <= 3; ++i) {
        for (int16_t j = -3; j <= 3; ++j) {
            a[i + 3][j + 3] = Gauss(i, j, r, A);
            sum += a[i + 3][j + 3];
        }
    }
    return sum;
}

double CentreSum(const double a[7][7])
{
    double result = 0;
    for (int16_t i = 2; i <= 4; ++i)
        for (int16_t j = 2; j <= 4; ++j)
            result += a[i][j];
    return result;
}

void ShowTable(const double a[7][7], std::FILE* stream)
{
    for (int16_t i = 0; i < 7; ++i) {
        for (int16_t j = 0; j < 7; ++j) {
            std::printf("%-10lf", a[i][j]);
            ToFile(stream, "%-11lf", a[i][j]);
        }
        std::printf("\n");
        ToFile(stream, "\n");
    }
}

void main()
{
    double r = 0.9;
    double A = 1.0 / (6.283185307179586 * r * r);
    double a[7][7];
    // Missing folders are made on the way.
    std::FILE* stream = dos::fopen(kFileName, "a+");
    int fileError = stream ? 0 : errno;
    dos::clrscr();
    ToFile(stream, "-------------------------\n");
    double sum = FillTable(a, r, A);
    ShowTable(a, stream);
    std::printf("\n sum=%lf, guass radius=%lf,result0=%lf\n", sum, r, CentreSum(a) * 255.0);
    ToFile(stream, "\n sum=%lf,guass radius=%lf\n", sum, r);
    for (auto& row : a)
        for (double& cell : row)
            cell /= sum;
    ShowTable(a, stream);
    // Truncating the positive value after adding 0.5 rounds it half up.
    auto result = static_cast<int16_t>(CentreSum(a) * 255.0 + 0.5);
    std::printf("\nresult1=%d\n", result);
    ToFile(stream, "\nresult=%d", result);
    if (stream)
        fileError = CloseFile(stream);
    if (fileError) {
        std::fprintf(stderr, "blurkern: could not write %s (%s); the tables were only shown\n", kFileName,
            std::strerror(fileError));
        dos::exit(1);
    }
    dos::getch();
}

}  // namespace blurkern
