#include "blurkern.h"

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dosdeck/conio.h"
#include "dosdeck/dos.h"

namespace blurkern {

namespace {

// The first error writing the file met; 0 while all went well.
int writeError = 0;

// The file's share of the output, written only when the file could be opened.
// A printf-like function, so that its formats are checked as printf's are.
[[gnu::format(printf, 2, 3)]] void ToFile(std::FILE* stream, const char* format, ...)
{
    if (!stream)
        return;
    std::va_list values;
    va_start(values, format);
    const int written = std::vfprintf(stream, format, values);
    va_end(values);
    if (written < 0 && writeError == 0)
        writeError = errno ? errno : EIO;
}

// The file as it was before the tables, or nothing when it cannot be had.
long OpenLength(std::FILE* stream)
{
    if (!stream)
        return -1;
    // Unbuffered, nothing is left over to reach the file after a cut.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return std::fseek(stream, 0, SEEK_END) == 0 ? std::ftell(stream) : -1;
}

// 0 when everything reached the file, else the error that stopped it; a
// table that did not reach the file whole is cut off again. The file is
// closed either way.
int CloseFile(std::FILE* stream, long length)
{
    int error = writeError != 0 ? writeError : std::ferror(stream) != 0 ? EIO : 0;
    if (error && length >= 0)
        dos::truncate(stream, static_cast<int32_t>(length));
    errno = 0;
    if (std::fclose(stream) != 0 && !error)
        error = errno ? errno : EIO;
    return error;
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
    writeError = 0;
    std::FILE* stream = dos::fopen(kFileName, "a+");
    int fileError = stream ? 0 : errno;
    const long length = OpenLength(stream);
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
        fileError = CloseFile(stream, length);
    if (fileError) {
        std::fprintf(stderr, "blurkern: could not write %s (%s); the tables were only shown\n", kFileName,
            std::strerror(fileError));
        dos::exit(1);
    }
    dos::getch();
}

}  // namespace blurkern
